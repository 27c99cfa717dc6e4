#include "midi_song.h"

#include <algorithm>
#include <cstring>

namespace sonarium::media {

namespace {

// A file without a tempo plays at 120 beats a minute.
constexpr std::uint32_t kDefaultUsPerQuarter = 500'000;

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
bool isId(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// An event for the synthesizer at its tick, its bytes in the pool.
struct TickedEvent {
    std::uint64_t tick;
    std::uint32_t offset;
    std::uint32_t size;
};

struct TempoChange {
    std::uint64_t tick;
    std::uint32_t usPerQuarter;
};

// Every track's events, one track after another, and where the file ends.
struct Tracks {
    std::vector<TickedEvent> events;
    std::vector<TempoChange> tempos;
    std::vector<std::uint8_t> bytes;
    std::uint64_t lastTick = 0;

    void emit(std::uint64_t tick, std::uint8_t status, const std::uint8_t* data, std::size_t size)
    {
        events.push_back({tick, static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(size + 1)});
        bytes.push_back(status);
        bytes.insert(bytes.end(), data, data + size);
    }
};

// One track's chunk, read byte by byte.
class TrackReader {
public:
    TrackReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return at_ >= size_; }
    bool has(std::size_t n) const { return size_ - at_ >= n; }
    const std::uint8_t* here() const { return data_ + at_; }
    void skip(std::size_t n) { at_ += n; }
    std::uint8_t take() { return data_[at_++]; }
    void back() { --at_; }
    // A variable-length quantity: at most four bytes of seven bits.
    bool quantity(std::uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (atEnd())
                return false;
            const std::uint8_t b = take();
            out = out << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

MidiReadError readTrack(const std::uint8_t* data, std::size_t size, Tracks& out)
{
    TrackReader r(data, size);
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    // A system exclusive message sent in packets: the first one (0xF0) and
    // the ones that go on with it (0xF7), until one ends with 0xF7.
    std::vector<std::uint8_t> sysex;
    bool sysexOpen = false;
    std::uint64_t sysexTick = 0;
    auto sendSysex = [&] {
        if (!sysex.empty() && sysex.back() == 0xF7)
            sysex.pop_back();
        if (!sysex.empty())
            out.emit(sysexTick, 0xF0, sysex.data(), sysex.size());
        sysex.clear();
        sysexOpen = false;
    };

    while (!r.atEnd()) {
        std::uint32_t delta = 0;
        if (!r.quantity(delta))
            return MidiReadError::BadTrack;
        // A delta time with no event after it ends the track where it was.
        if (r.atEnd())
            break;
        const std::uint64_t at = tick + delta;
        std::uint8_t status = r.take();
        if (status < 0x80) {
            // Running status: the data byte goes with the last channel
            // status (which meta events and system exclusive messages leave
            // as it was, as players do).
            if (!running)
                return MidiReadError::BadTrack;
            status = running;
            r.back();
        }
        if (sysexOpen && status != 0xF7)
            sendSysex();  // the message never said it had ended: it has
        if (status < 0xF0) {
            running = status;
            const std::size_t n = (status & 0xE0) == 0xC0 ? 1 : 2;  // program and channel pressure: one byte
            if (!r.has(n))
                return MidiReadError::BadTrack;
            out.emit(at, status, r.here(), n);
            r.skip(n);
        } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            std::uint8_t type = 0;
            if (status == 0xFF) {
                if (r.atEnd())
                    return MidiReadError::BadTrack;
                type = r.take();
            }
            std::uint32_t length = 0;
            if (!r.quantity(length) || !r.has(length))
                return MidiReadError::BadTrack;
            const std::uint8_t* bytes = r.here();
            r.skip(length);
            if (status == 0xFF) {
                if (type == 0x51 && length >= 3) {
                    // A tempo of 0 would put all that follows at one moment:
                    // it is no tempo, and the one in force stays.
                    const std::uint32_t us = std::uint32_t(bytes[0]) << 16 | std::uint32_t(bytes[1]) << 8 | bytes[2];
                    if (us)
                        out.tempos.push_back({at, us});
                } else if (type == 0x2F) {
                    tick = at;
                    break;  // the end of the track: what follows is not read
                }
            } else if (status == 0xF0) {
                sysex.assign(bytes, bytes + length);
                sysexOpen = true;
                sysexTick = at;
            } else if (sysexOpen) {
                sysex.insert(sysex.end(), bytes, bytes + length);
                sysexTick = at;
            }
            // An escape (0xF7 outside a message) holds bytes to send as they
            // are, which the synthesizer has no way in for: left out.
            if (sysexOpen && !sysex.empty() && sysex.back() == 0xF7)
                sendSysex();
        } else {
            // System common and real-time messages have no place in a file,
            // but their size is known: they are passed over.
            const std::size_t n = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
            if (!r.has(n))
                return MidiReadError::BadTrack;
            r.skip(n);
        }
        tick = at;
    }
    if (sysexOpen)
        sendSysex();
    out.lastTick = std::max(out.lastTick, tick);
    return MidiReadError::None;
}

// Ticks to time: for each stretch of ticks, the tempo in force over it.
class TempoMap {
public:
    // A division in ticks per quarter note.
    TempoMap(std::uint32_t ticksPerQuarter) : perQuarter_(ticksPerQuarter) {}
    // A division in SMPTE frames: FPS_NUM / FPS_DEN frames a second, each of
    // TICKS_PER_FRAME ticks, whatever the tempo.
    TempoMap(std::uint32_t fpsNum, std::uint32_t fpsDen, std::uint32_t ticksPerFrame)
        : smpte_(true), fpsNum_(fpsNum), fpsDen_(fpsDen), perFrame_(ticksPerFrame)
    {
    }

    // TEMPOS sorted by tick, in the order read within a tick. False when a
    // change comes later than kLongestMidiNs.
    bool build(const std::vector<TempoChange>& tempos)
    {
        if (smpte_)
            return true;
        for (const TempoChange& c : tempos) {
            Stretch& last = stretches_.back();
            if (c.tick == last.tick) {
                last.usPerQuarter = c.usPerQuarter;  // the last change at a tick holds
                continue;
            }
            const unsigned __int128 at = timeIn(last, c.tick);
            if (at > static_cast<unsigned __int128>(kLongestMidiNs))
                return false;
            stretches_.push_back({c.tick, static_cast<std::int64_t>(at), c.usPerQuarter});
        }
        return true;
    }

    // The time of TICK, for ticks taken in order (each at or after the last).
    unsigned __int128 timeOf(std::uint64_t tick)
    {
        if (smpte_)
            return static_cast<unsigned __int128>(tick) * 1'000'000'000u * fpsDen_ / (std::uint64_t(fpsNum_) * perFrame_);
        while (next_ + 1 < stretches_.size() && stretches_[next_ + 1].tick <= tick)
            ++next_;
        return timeIn(stretches_[next_], tick);
    }

private:
    struct Stretch {
        std::uint64_t tick;
        std::int64_t atNs;
        std::uint32_t usPerQuarter;
    };

    unsigned __int128 timeIn(const Stretch& s, std::uint64_t tick) const
    {
        const unsigned __int128 ticks = tick - s.tick;
        return static_cast<unsigned __int128>(s.atNs) + ticks * s.usPerQuarter * 1000u / perQuarter_;
    }

    bool smpte_ = false;
    std::uint32_t perQuarter_ = 1;
    std::uint32_t fpsNum_ = 1, fpsDen_ = 1, perFrame_ = 1;
    std::vector<Stretch> stretches_{{0, 0, kDefaultUsPerQuarter}};
    std::size_t next_ = 0;
};

// The Standard MIDI File inside a RIFF RMID file: its "data" chunk.
MidiReadError unwrapRiff(std::span<const std::uint8_t>& file)
{
    const std::size_t size = file.size();
    const std::uint8_t* p = file.data();
    std::size_t at = 12;
    while (size - at >= 8) {
        const std::uint32_t length = le32(p + at + 4);
        if (isId(p + at, "data")) {
            if (size - at - 8 < length)
                return MidiReadError::CutShort;
            file = file.subspan(at + 8, length);
            return MidiReadError::None;
        }
        const std::uint64_t next = std::uint64_t(at) + 8 + length + (length & 1);
        if (next > size)
            break;
        at = static_cast<std::size_t>(next);
    }
    return MidiReadError::NotMidi;
}

MidiReadError readInto(std::span<const std::uint8_t> file, MidiSong& song)
{
    if (file.size() >= 12 && isId(file.data(), "RIFF") && isId(file.data() + 8, "RMID")) {
        if (MidiReadError e = unwrapRiff(file); e != MidiReadError::None)
            return e;
    }
    const std::uint8_t* p = file.data();
    const std::size_t size = file.size();
    if (size < 4 || !isId(p, "MThd"))
        return MidiReadError::NotMidi;
    if (size < 8)
        return MidiReadError::CutShort;
    const std::uint32_t headerLength = be32(p + 4);
    if (headerLength < 6)
        return MidiReadError::BadHeader;
    if (size - 8 < headerLength)
        return MidiReadError::CutShort;
    const std::uint16_t format = be16(p + 8);
    const std::uint16_t trackCount = be16(p + 10);
    const std::uint16_t division = be16(p + 12);
    // Format 2 holds songs one after another, not one to play at once.
    if (format > 1 || trackCount == 0 || division == 0)
        return MidiReadError::BadHeader;
    TempoMap map(division);
    if (division & 0x8000) {
        const int fps = -static_cast<std::int8_t>(division >> 8);
        const std::uint32_t perFrame = division & 0xFF;
        if (perFrame == 0 || (fps != 24 && fps != 25 && fps != 29 && fps != 30))
            return MidiReadError::BadHeader;
        map = fps == 29 ? TempoMap(30000, 1001, perFrame) : TempoMap(std::uint32_t(fps), 1, perFrame);
    }

    Tracks tracks;
    std::size_t at = 8 + std::size_t(headerLength);
    for (int read = 0; read < trackCount;) {
        if (size - at < 8)
            return MidiReadError::CutShort;
        const std::uint32_t length = be32(p + at + 4);
        if (size - at - 8 < length)
            return MidiReadError::CutShort;
        if (isId(p + at, "MTrk")) {
            if (MidiReadError e = readTrack(p + at + 8, length, tracks); e != MidiReadError::None)
                return e;
            ++read;
        }
        at += 8 + std::size_t(length);  // a chunk of another kind is passed over
    }

    // Built track after track, in tick order within each: a stable sort by
    // tick leaves the tracks in their order at each tick.
    const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(tracks.tempos.begin(), tracks.tempos.end(), byTick);
    std::stable_sort(tracks.events.begin(), tracks.events.end(), byTick);
    if (!map.build(tracks.tempos))
        return MidiReadError::TooLong;
    // The walk through the map goes one way: the length is found on a copy.
    const unsigned __int128 length = TempoMap(map).timeOf(tracks.lastTick);
    if (length > static_cast<unsigned __int128>(kLongestMidiNs))
        return MidiReadError::TooLong;

    song.events.reserve(tracks.events.size());
    for (const TickedEvent& e : tracks.events)
        song.events.push_back({static_cast<std::int64_t>(map.timeOf(e.tick)), e.offset, e.size});
    song.bytes = std::move(tracks.bytes);
    song.lengthNs = static_cast<std::int64_t>(length);
    return MidiReadError::None;
}

}  // namespace

MidiReadError readMidiSong(std::span<const std::uint8_t> file, MidiSong& song)
{
    song = {};
    const MidiReadError e = readInto(file, song);
    if (e != MidiReadError::None)
        song = {};
    return e;
}

const char* midiReadErrorName(MidiReadError e)
{
    switch (e) {
    case MidiReadError::None: return "none";
    case MidiReadError::NotMidi: return "not a MIDI file";
    case MidiReadError::CutShort: return "cut short";
    case MidiReadError::BadHeader: return "bad header";
    case MidiReadError::BadTrack: return "bad track";
    case MidiReadError::TooLong: return "too long";
    }
    return "unknown";
}

}  // namespace sonarium::media
