// A WAVE file of silence, for tests that want a medium of an exact length
// without caring what it sounds like.
#pragma once

#include <QString>

namespace sonarium::test {

// 8 kHz mono 8-bit silence of exactly this many seconds; false when the
// file cannot be written.
bool writeSilentWave(const QString& path, int seconds);

// 44.1 kHz stereo 16-bit silence of exactly this many seconds: a wave whose
// head, as an open reads it, is a small part of it.
bool writeSilentCdWave(const QString& path, int seconds);

}  // namespace sonarium::test
