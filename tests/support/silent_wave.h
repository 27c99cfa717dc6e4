// A WAVE file of silence, for tests that want a medium of an exact length
// without caring what it sounds like.
#pragma once

#include <QString>

namespace sonarium::test {

// 8 kHz mono 8-bit silence of exactly this many seconds; false when the
// file cannot be written.
bool writeSilentWave(const QString& path, int seconds);

}  // namespace sonarium::test
