#pragma once

#include <QString>

namespace sonarium::media {

// The General MIDI soundfont the sequencer plays with: the file named by
// SONARIUM_SOUNDFONT when that is set, otherwise the first of the usual
// system places that exists. Empty when there is none.
QString findSoundfont();

}  // namespace sonarium::media
