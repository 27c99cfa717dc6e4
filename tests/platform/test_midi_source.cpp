// The sequencer's source element (midi_source.h) as the synthesizer sees it:
// what it sends from the start and after a seek, read from an app sink.

#include "midi_source.h"
#include "test_media.h"

#include <QTest>
#include <gst/app/gstappsink.h>

using namespace sonarium::media;
using sonarium::test::midiEndOfTrack;
using sonarium::test::midiHeaderChunk;
using sonarium::test::midiMessage;
using sonarium::test::midiTempo;
using sonarium::test::midiTrackChunk;

namespace {

constexpr std::int64_t kMs = 1'000'000;

// One buffer as the sink received it. The bytes are a copy, so they stay valid after the sample is
// released.
struct Sent {
    std::int64_t atNs;
    QByteArray bytes;
};

// At 120 bpm, 480 ticks a quarter: a system exclusive message, a program,
// a controller and a note at 0, the note's end at 0.5 s, a pitch bend at
// 1 s, a note at 1.5 s (in a second track), the end at 2 s.
std::shared_ptr<const MidiSong> song()
{
    // At this tempo 480 ticks are 500 ms, so 1440 is 1.5 s. The second track ends at 1900, before
    // the first, and the first track's end at 1920 makes the length 2 s.
    const QByteArray bytes =
        midiHeaderChunk(1, 2, 480) +
        midiTrackChunk({{0, midiTempo(500000)},
                        {0, QByteArray("\xF0\x05\x7E\x7F\x09\x01\xF7", 7)},
                        {0, midiMessage(0xC0, 0, 5)},
                        {0, midiMessage(0xB0, 0, 7, 90)},
                        {0, midiMessage(0x90, 0, 60, 100)},
                        {480, midiMessage(0x80, 0, 60, 0)},
                        {960, midiMessage(0xE0, 0, 0, 80)},
                        {1920, midiEndOfTrack()}}) +
        midiTrackChunk({{1440, midiMessage(0x90, 1, 64, 100)}, {1900, midiEndOfTrack()}});
    auto out = std::make_shared<MidiSong>();
    // A file that does not read gives a null pointer, which fromTheStart() checks before it builds
    // a pipeline.
    if (readMidiSong({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}, *out) !=
        MidiReadError::None)
        return nullptr;
    return out;
}

// Holds a pipeline of the source and an app sink for one test. The order of use is pause(), then
// perhaps seek(), then playToEnd(); ended() has a meaning only after that.
class Run {
public:
    explicit Run(std::shared_ptr<const MidiSong> s)
    {
        // A new pipeline has a floating reference. Sinking it makes this object the owner, to be
        // matched by the unref in the destructor. The two elements go to the bin, which releases
        // them with itself.
        pipeline_ = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
        GstElement* source = makeMidiSource(std::move(s));
        sink_ = gst_element_factory_make("appsink", nullptr);
        // Without this the sink would hold buffers back until their time on the clock, and a test
        // would last as long as its song.
        g_object_set(sink_, "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), source, sink_, nullptr);
        // A constructor cannot return a QVERIFY failure to the test, so the result is kept for
        // linked().
        linked_ = gst_element_link(source, sink_);
    }
    ~Run()
    {
        // An element must be in the NULL state before its last reference goes; this also stops the
        // streaming thread.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }

    bool linked() const { return linked_; }
    bool pause()
    {
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        // The change to PAUSED ends only when a first buffer has reached the sink, so the call
        // waits for it, five seconds at most.
        return gst_element_get_state(pipeline_, nullptr, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
    }
    bool seek(std::int64_t ns)
    {
        // The flush throws away what the sink already holds from the old position. The state is
        // then waited for again, so that playToEnd() begins with data from the new one.
        return gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                       GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), ns) &&
               gst_element_get_state(pipeline_, nullptr, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
    }
    std::int64_t duration()
    {
        gint64 d = -1;
        // -1 stands for a failed query and cannot be taken for a length.
        return gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &d) ? d : -1;
    }
    // Everything sent from here to the end.
    std::vector<Sent> playToEnd()
    {
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
        std::vector<Sent> sent;
        // The pull gives null at the end of the stream and also after five seconds without a
        // buffer. The loop stops in both cases, and the end-of-stream check after it tells them
        // apart.
        while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 5 * GST_SECOND)) {
            GstBuffer* b = gst_sample_get_buffer(sample);
            GstMapInfo map;
            gst_buffer_map(b, &map, GST_MAP_READ);
            // The mapped memory is valid only until the unmap, so the bytes are copied here. The
            // buffer belongs to the sample and is not released separately.
            sent.push_back({std::int64_t(GST_BUFFER_PTS(b)), QByteArray(reinterpret_cast<const char*>(map.data),
                                                                          qsizetype(map.size))});
            gst_buffer_unmap(b, &map);
            gst_sample_unref(sample);
        }
        ended_ = gst_app_sink_is_eos(GST_APP_SINK(sink_));
        return sent;
    }
    bool ended() const { return ended_; }

private:
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
    bool linked_ = false;
    bool ended_ = false;
};

// The whole buffer is compared, so a tick has to arrive alone in its buffer. One joined to a
// message would count as an event.
bool isTick(const Sent& s) { return s.bytes == QByteArray("\xF9", 1); }

// The events among what was sent, ticks left out.
std::vector<Sent> events(const std::vector<Sent>& sent)
{
    std::vector<Sent> out;
    for (const Sent& s : sent)
        if (!isTick(s))
            out.push_back(s);
    return out;
}

// A failed QVERIFY returns only from this function: the test is marked as failed, but its caller
// goes on with the next line.
void checkTicks(const std::vector<Sent>& sent, std::int64_t fromNs, std::int64_t lengthNs)
{
    QVERIFY(!sent.empty());
    // A tick first, where the stream begins: the synthesizer's sound starts
    // there; one last at the length.
    QVERIFY(isTick(sent.front()));
    QCOMPARE(sent.front().atNs, fromNs);
    QVERIFY(isTick(sent.back()));
    QCOMPARE(sent.back().atNs, lengthNs);
    // The largest gap is measured between neighbours of either kind, so an event counts as well as
    // a tick. Time must not run backwards, and equal times are allowed.
    for (std::size_t i = 1; i < sent.size(); ++i) {
        QVERIFY(sent[i].atNs >= sent[i - 1].atNs);
        QVERIFY(sent[i].atNs - sent[i - 1].atNs <= kMidiTickNs);
    }
}

}  // namespace

class MidiSourceTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, and no GStreamer element can be made before
    // gst_init.
    void initTestCase() { gst_init(nullptr, nullptr); }

    void fromTheStart()
    {
        auto s = song();
        QVERIFY(s);
        // The song is checked on its own first, so that a wrong duration further down points to
        // the source and not to the reader.
        QCOMPARE(s->lengthNs, 2000 * kMs);
        Run run(s);
        QVERIFY(run.linked());
        QVERIFY(run.pause());
        QCOMPARE(run.duration(), 2000 * kMs);
        const auto sent = run.playToEnd();
        QVERIFY(run.ended());
        checkTicks(sent, 0, 2000 * kMs);
        const auto e = events(sent);
        const std::vector<std::pair<std::int64_t, QByteArray>> want{
            {0, QByteArray("\xF0\x7E\x7F\x09\x01", 5)}, {0, QByteArray("\xC0\x05", 2)},
            {0, QByteArray("\xB0\x07\x5A", 3)},        {0, QByteArray("\x90\x3C\x64", 3)},
            {500 * kMs, QByteArray("\x80\x3C\x00", 3)}, {1000 * kMs, QByteArray("\xE0\x00\x50", 3)},
            {1500 * kMs, QByteArray("\x91\x40\x64", 3)}};
        // The sizes are compared first because the loop indexes both lists by the expected one.
        QCOMPARE(e.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            QCOMPARE(e[i].atNs, want[i].first);
            QCOMPARE(e[i].bytes, want[i].second);
        }
    }

    // After a seek what the events before it set up comes again at once, in
    // their order, and the notes before it do not.
    void afterASeek()
    {
        Run run(song());
        QVERIFY(run.pause());
        QVERIFY(run.seek(1200 * kMs));
        const auto sent = run.playToEnd();
        QVERIFY(run.ended());
        checkTicks(sent, 1200 * kMs, 2000 * kMs);
        const auto e = events(sent);
        // The setup messages from 0 and the pitch bend from 1 s are sent again with the seek's
        // time of 1.2 s. The note on at 0 and its end at 0.5 s are left out, and the note at 1.5 s
        // keeps its own time.
        const std::vector<std::pair<std::int64_t, QByteArray>> want{
            {1200 * kMs, QByteArray("\xF0\x7E\x7F\x09\x01", 5)}, {1200 * kMs, QByteArray("\xC0\x05", 2)},
            {1200 * kMs, QByteArray("\xB0\x07\x5A", 3)},        {1200 * kMs, QByteArray("\xE0\x00\x50", 3)},
            {1500 * kMs, QByteArray("\x91\x40\x64", 3)}};
        QCOMPARE(e.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            QCOMPARE(e[i].atNs, want[i].first);
            QCOMPARE(e[i].bytes, want[i].second);
        }
    }

    void seekToTheEnd()
    {
        Run run(song());
        QVERIFY(run.pause());
        QVERIFY(run.seek(2000 * kMs));
        const auto sent = run.playToEnd();
        QVERIFY(run.ended());
        QVERIFY(!sent.empty());
        QCOMPARE(sent.back().atNs, 2000 * kMs);
        // Setup messages may be repeated here too, so only notes on are ruled out. The mask drops
        // the channel, which makes the second track's 0x91 count as well.
        for (const Sent& s : sent)
            QVERIFY(isTick(s) || (s.bytes[0] & 0xF0) != 0x90);
    }
};

QTEST_GUILESS_MAIN(MidiSourceTest)
#include "test_midi_source.moc"
