#pragma once
// Plain modal message boxes with an OK button, titled with the application
// title.

#include <QString>

class QWidget;

namespace sonarium::vcl {

// Shows text and waits for OK. The box belongs to parent, or to the active
// window when none is given.
void ShowMessage(const QString& text, QWidget* parent = nullptr);

}  // namespace sonarium::vcl
