#pragma once

#include <QString>

namespace sonarium::media {

// The General MIDI soundfont the sequencer plays with: the file named by
// SONARIUM_SOUNDFONT when that is set, otherwise the first of the usual
// system places that exists. Empty when there is none.
QString findSoundfont();

// A synthesizer opened from now on by the calling thread loads its
// soundfont on that thread alone. The synthesizer loads a soundfont's
// samples with OpenMP, which brings up a thread per core for it; those
// threads go on spinning after the load for nothing, and a load of the
// General MIDI soundfont cost 0.20 s of CPU that way against 0.03 s on one
// thread, which is also done sooner. The choice is the thread's own: other
// threads keep theirs. The synthesizer's library must already be loaded
// (made one of its elements).
void loadSoundfontsOnThisThread();

}  // namespace sonarium::media
