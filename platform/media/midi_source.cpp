#include "midi_source.h"

#include "path_kind.h"
#include "run_within.h"

#include <QFile>
#include <algorithm>
#include <gst/base/gstbasesrc.h>
#include <unistd.h>

namespace sonarium::media {

namespace {

// Far more than any MIDI file holds (the largest are a few megabytes); a
// file bigger than that is no MIDI file, and is not read into memory.
constexpr qint64 kLargestMidiFile = 64 * 1024 * 1024;

struct FileRead {
    DeviceError error;
    std::shared_ptr<const MidiSong> song;
};

FileRead readWhole(const QString& path)
{
    FileRead read;
    const int fd = openRegularFile(path, read.error);
    if (fd < 0)
        return read;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        read.error = {ErrorCode::FileUnreadable, path};
        return read;
    }
    if (file.size() > kLargestMidiFile) {
        read.error = ErrorCode::CorruptFile;
        return read;
    }
    const QByteArray bytes = file.read(kLargestMidiFile + 1);
    if (file.error() != QFileDevice::NoError) {
        read.error = {ErrorCode::FileUnreadable, path};
        return read;
    }
    auto song = std::make_shared<MidiSong>();
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                             static_cast<std::size_t>(bytes.size()));
    if (bytes.size() > kLargestMidiFile || readMidiSong(data, *song) != MidiReadError::None)
        read.error = ErrorCode::CorruptFile;
    else
        read.song = std::move(song);
    return read;
}

}  // namespace

DeviceError readMidiFile(const QString& path, int timeLimitMs, std::shared_ptr<const MidiSong>& song)
{
    auto read = std::make_shared<FileRead>();
    if (!runWithin(timeLimitMs, [path, read] { *read = readWhole(path); }))
        return {ErrorCode::FileNotResponding, path};
    song = read->song;
    return read->error;
}

}  // namespace sonarium::media

// ---------------------------------------------------------------------------
// The element, a GstBaseSrc in time. Its state is touched by the streaming
// thread in create() and by a seek in do_seek(), which GstBaseSrc calls with
// the streaming thread stopped; start() comes before both.

namespace {

using sonarium::media::kMidiTickNs;
using sonarium::media::MidiEvent;
using sonarium::media::MidiSong;

struct SourceState {
    std::shared_ptr<const MidiSong> song;
    std::int64_t startNs = 0;   // where the stream begins: 0, or the place sought
    std::int64_t atNs = 0;      // the time of the last buffer sent
    std::size_t next = 0;       // the next event to send
    // The events before the place sought, [replay, replayEnd), are looked
    // through to send again, at startNs, what they set up.
    std::size_t replay = 0;
    std::size_t replayEnd = 0;
    bool begun = false;         // the first buffer, at startNs, is sent

    void restartAt(std::int64_t ns)
    {
        startNs = atNs = ns;
        const auto& events = song->events;
        next = static_cast<std::size_t>(
            std::lower_bound(events.begin(), events.end(), ns,
                             [](const MidiEvent& e, std::int64_t t) { return e.atNs < t; }) -
            events.begin());
        replay = 0;
        replayEnd = next;
        begun = false;
    }
};

// What an event sets up on its channel and keeps: everything but the notes
// and their pressure.
bool setsUp(const MidiSong& song, const MidiEvent& e)
{
    const std::uint8_t kind = song.bytes[e.offset] & 0xF0;
    return kind == 0xB0 || kind == 0xC0 || kind == 0xD0 || kind == 0xE0 || kind == 0xF0;
}

GstBuffer* bufferAt(const std::uint8_t* bytes, std::size_t size, std::int64_t atNs)
{
    GstBuffer* buffer = gst_buffer_new_memdup(bytes, size);
    GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = static_cast<GstClockTime>(atNs);
    return buffer;
}

GstBuffer* tickAt(std::int64_t atNs)
{
    static const std::uint8_t kTick = 0xF9;
    return bufferAt(&kTick, 1, atNs);
}

}  // namespace

struct SonariumMidiSource {
    GstBaseSrc parent;
    SourceState* state;
};

struct SonariumMidiSourceClass {
    GstBaseSrcClass parent_class;
};

G_DEFINE_TYPE(SonariumMidiSource, sonarium_midi_source, GST_TYPE_BASE_SRC)

namespace {

SourceState& stateOf(GstBaseSrc* src) { return *reinterpret_cast<SonariumMidiSource*>(src)->state; }

GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-midi-event"));

gboolean onStart(GstBaseSrc* src)
{
    SourceState& s = stateOf(src);
    if (!s.song)
        return FALSE;
    s.restartAt(0);
    GST_OBJECT_LOCK(src);
    src->segment.duration = s.song->lengthNs;
    GST_OBJECT_UNLOCK(src);
    return TRUE;
}

gboolean onStop(GstBaseSrc*) { return TRUE; }

gboolean isSeekable(GstBaseSrc*) { return TRUE; }

gboolean onSeek(GstBaseSrc* src, GstSegment* segment)
{
    SourceState& s = stateOf(src);
    if (segment->format != GST_FORMAT_TIME)
        return FALSE;
    const std::int64_t start =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(segment->start), 0, s.song->lengthNs);
    s.restartAt(start);
    segment->time = segment->start;
    segment->position = segment->start;
    return TRUE;
}

gboolean onQuery(GstBaseSrc* src, GstQuery* query)
{
    if (GST_QUERY_TYPE(query) == GST_QUERY_DURATION) {
        GstFormat format = GST_FORMAT_UNDEFINED;
        gst_query_parse_duration(query, &format, nullptr);
        if (format == GST_FORMAT_TIME && stateOf(src).song) {
            gst_query_set_duration(query, GST_FORMAT_TIME, stateOf(src).song->lengthNs);
            return TRUE;
        }
    }
    return GST_BASE_SRC_CLASS(sonarium_midi_source_parent_class)->query(src, query);
}

GstFlowReturn onCreate(GstBaseSrc* src, guint64, guint, GstBuffer** out)
{
    SourceState& s = stateOf(src);
    const MidiSong& song = *s.song;
    // The synthesizer starts making sound from the time of the first buffer
    // after a flush: it comes at the start.
    if (!s.begun) {
        s.begun = true;
        *out = tickAt(s.startNs);
        return GST_FLOW_OK;
    }
    while (s.replay < s.replayEnd) {
        const MidiEvent& e = song.events[s.replay++];
        if (setsUp(song, e)) {
            *out = bufferAt(song.bytes.data() + e.offset, e.size, s.startNs);
            return GST_FLOW_OK;
        }
    }
    const std::int64_t nextTick = (s.atNs / kMidiTickNs + 1) * kMidiTickNs;
    if (s.next < song.events.size()) {
        const MidiEvent& e = song.events[s.next];
        if (e.atNs > nextTick) {
            s.atNs = nextTick;
            *out = tickAt(nextTick);
        } else {
            ++s.next;
            s.atNs = e.atNs;
            *out = bufferAt(song.bytes.data() + e.offset, e.size, e.atNs);
        }
        return GST_FLOW_OK;
    }
    if (s.atNs < song.lengthNs) {
        s.atNs = std::min(nextTick, song.lengthNs);
        *out = tickAt(s.atNs);
        return GST_FLOW_OK;
    }
    return GST_FLOW_EOS;
}

}  // namespace

static void sonarium_midi_source_init(SonariumMidiSource* self)
{
    self->state = new SourceState();
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}

static void onFinalize(GObject* object)
{
    auto* self = reinterpret_cast<SonariumMidiSource*>(object);
    delete self->state;
    self->state = nullptr;
    G_OBJECT_CLASS(sonarium_midi_source_parent_class)->finalize(object);
}

static void sonarium_midi_source_class_init(SonariumMidiSourceClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = onFinalize;
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    // Not "Source/Audio": that is a capture, whose errors mean something else.
    gst_element_class_set_static_metadata(element, "MIDI song", "Source/Midi",
                                          "Plays a MIDI file's events at its tempo map's times", "Sonarium");
    GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
    base->start = onStart;
    base->stop = onStop;
    base->is_seekable = isSeekable;
    base->do_seek = onSeek;
    base->query = onQuery;
    base->create = onCreate;
}

namespace sonarium::media {

GstElement* makeMidiSource(std::shared_ptr<const MidiSong> song)
{
    auto* source = static_cast<SonariumMidiSource*>(g_object_new(sonarium_midi_source_get_type(), nullptr));
    source->state->song = std::move(song);
    return GST_ELEMENT(source);
}

}  // namespace sonarium::media
