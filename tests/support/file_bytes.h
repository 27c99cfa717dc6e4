// Whole files as bytes, for tests that make damaged copies of media.
#pragma once

#include <QByteArray>
#include <QString>

namespace sonarium::test {

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Replaces the file with the bytes; false when it cannot.
bool writeAll(const QString& path, const QByteArray& bytes);

}  // namespace sonarium::test
