// The MIDI reader and its tempo map, on the bytes as the sequencer reads a
// file it opens.

#include "fuzz_check.h"
#include "midi_song.h"

#include <cstdint>
#include <cstring>
#include <memory>

using namespace sonarium::media;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy in a buffer of its own size, so that a read past its end is seen.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    MidiSong song;
    const MidiReadError e = readMidiSong({copy.get(), size}, song);
    if (e != MidiReadError::None) {
        FUZZ_REQUIRE(song.events.empty() && song.bytes.empty() && song.lengthNs == 0);
        return 0;
    }
    FUZZ_REQUIRE(song.lengthNs >= 0 && song.lengthNs <= kLongestMidiNs);
    std::int64_t last = 0;
    for (const MidiEvent& ev : song.events) {
        // In the order they play, none after the end, each inside the pool
        // and starting with a status byte the synthesizer takes.
        FUZZ_REQUIRE(ev.atNs >= last && ev.atNs <= song.lengthNs);
        last = ev.atNs;
        FUZZ_REQUIRE(ev.size >= 1 && std::size_t(ev.offset) + ev.size <= song.bytes.size());
        const std::uint8_t status = song.bytesOf(ev)[0];
        FUZZ_REQUIRE(status >= 0x80 && (status < 0xF0 || status == 0xF0));
        if (status < 0xF0)
            FUZZ_REQUIRE(ev.size == ((status & 0xE0) == 0xC0 ? 2u : 3u));
    }
    return 0;
}
