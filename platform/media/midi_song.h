#pragma once
// A Standard MIDI File read whole, as the sequencer plays it: the events the
// synthesizer is given, each at the time the file's tempo map puts it, and
// the file's length. Pure: bytes in, song out.
//
// Formats 0 and 1 (and a RIFF RMID file around either): the tracks play at
// once, and a tempo change in any track, at any tick, holds for all of them
// from its tick on (several at one tick: the last one read, the tracks taken
// in their order). Ticks become time piece by piece, each stretch of ticks at
// the tempo in force over it; a division in SMPTE frames has no tempo map.
// Running status, system exclusive messages and meta events of every kind are
// read; the synthesizer is given the channel messages and the whole system
// exclusive messages, tempo and the other meta events are the reader's own.
//
// The length is the time of the file's last event over all its tracks, its
// end of track included. What cannot be read is said, never guessed at: a
// file cut short, a track that runs past its chunk, a data byte with no
// status before it.

#include <cstdint>
#include <span>
#include <vector>

namespace sonarium::media {

// One event for the synthesizer: a channel message, status byte first, or a
// system exclusive message as 0xF0 and the bytes between it and its 0xF7.
struct MidiEvent {
    std::int64_t atNs = 0;
    std::uint32_t offset = 0;  // into MidiSong::bytes
    std::uint32_t size = 0;
};

struct MidiSong {
    // In the order they play: by time, and at one time in the order of the
    // tracks and, within a track, of the file.
    std::vector<MidiEvent> events;
    std::vector<std::uint8_t> bytes;
    std::int64_t lengthNs = 0;

    std::span<const std::uint8_t> bytesOf(const MidiEvent& e) const { return {bytes.data() + e.offset, e.size}; }
};

enum class MidiReadError {
    None,
    NotMidi,       // no MThd chunk (nor RIFF RMID around one)
    CutShort,      // the file ends before what its header or a chunk promised
    BadHeader,     // no tracks, a division of 0, or a format no player plays
    BadTrack,      // a track that cannot be read: an event past its chunk's end,
                   // a data byte with no status before it, a delta time too long
    TooLong,       // longer than kLongestMidiNs
};

// No MIDI file lasts that long; a file that says it does says so by mistake.
inline constexpr std::int64_t kLongestMidiNs = 24LL * 3600 * 1'000'000'000;

// Reads the whole file. On an error SONG is left empty.
MidiReadError readMidiSong(std::span<const std::uint8_t> file, MidiSong& song);

// What an error is, in a few words (English, for logs and tests).
const char* midiReadErrorName(MidiReadError e);

}  // namespace sonarium::media
