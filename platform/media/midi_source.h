#pragma once
// The sequencer's source: a MIDI file read whole (midi_song.h) and played to
// the synthesizer as GStreamer's MIDI parser would, each event a buffer of
// "audio/x-midi-event" at its time, but at the times the file's tempo map
// gives. It takes the place of the file source and of that parser, whose
// times are wrong for a file whose tempo changes.

#include "device_error.h"
#include "midi_song.h"

#include <QString>
#include <gst/gst.h>
#include <memory>

namespace sonarium::media {

// Reads and parses the MIDI file at PATH away from the caller, for at most
// TIME_LIMIT_MS (a file on a server that went away may never answer). A
// file that is not a MIDI file one can play is CorruptFile.
DeviceError readMidiFile(const QString& path, int timeLimitMs, std::shared_ptr<const MidiSong>& song);

// A new source (a floating reference) that plays SONG. Between events, and
// after the last one up to the song's length, it sends a tick (0xF9) every
// kMidiTickNs of the song: the synthesizer makes sound up to each buffer's
// time, and so in steps no longer than that, and up to the length. Then the
// stream ends. It is seekable in time and answers the duration with the
// song's length. After a seek, what the events before the new place set up
// (programs, controllers, pitch bend, channel pressure, system exclusive
// messages) is sent again first, at that place, since the synthesizer
// starts anew at each flush; notes that began before it stay silent.
GstElement* makeMidiSource(std::shared_ptr<const MidiSong> song);

// The step between ticks: the sound output's own period (it is woken every
// 100 ms to take more, see sound_sink_watch.h). Each step is a buffer down
// the whole pipeline, and GStreamer's parser's 10 ms steps cost a fifth of
// the playback's CPU; the events' times are their own whatever the step.
inline constexpr std::int64_t kMidiTickNs = 100'000'000;

}  // namespace sonarium::media
