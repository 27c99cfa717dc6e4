#pragma once
// Opening a web address with the desktop's default handler, no shell in
// between.

#include <QString>

namespace sonarium::vcl {

// An address without a scheme ("www.example.org") is taken as a web
// address. Returns whether a handler took it.
bool OpenUrl(const QString& address);

}  // namespace sonarium::vcl
