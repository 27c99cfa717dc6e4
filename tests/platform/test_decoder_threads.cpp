// Video decoders' threads: one for a picture a core decodes with ease, the
// decoder's own choice above that; set in a real pipeline before the
// decoder opens.

#include "decoder_threads.h"
#include "gst_names.h"
#include "pipeline_run.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <gst/gst.h>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

// The threads the video decoder of a prerolled playbin was given; -1
// without one.
int decoderThreadsOf(GstElement* playbin)
{
    int threads = -1;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(playbin));
    GValue item = G_VALUE_INIT;
    // The walk ends at the first match. A count of 0 ends it as surely as 1 does, since only -1
    // keeps it going, and so does any iterator result other than OK.
    while (threads < 0 && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        const gchar* klass = gst_element_get_metadata(element, GST_ELEMENT_METADATA_KLASS);
        // The class text tells video decoders from audio decoders and from sinks. The property is
        // looked up first because g_object_get on a property the element lacks logs a warning and
        // leaves the count at -1.
        if (klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Video") &&
            g_object_class_find_property(G_OBJECT_GET_CLASS(element), gst_names::kPropMaxThreads))
            g_object_get(element, gst_names::kPropMaxThreads, &threads, nullptr);
        // Drops the reference the value holds on this element, so the pointer is not to be used
        // past here.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return threads;
}

}  // namespace

class DecoderThreadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gst_init(nullptr, nullptr); }

    void threadsForAPicture_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<int>("threads");
        QTest::newRow("480p25") << 640 << 480 << 25 << 1 << 1;
        // 1280 x 720 x 30 is 27,648,000 pixels a second, and still one thread. 30000/1001 falls
        // just under it, while 1080p25 makes 51,840,000 and gets 0.
        QTest::newRow("720p30, the bound") << 1280 << 720 << 30 << 1 << 1;
        QTest::newRow("720p60") << 1280 << 720 << 60 << 1 << 0;
        QTest::newRow("NTSC rate") << 1280 << 720 << 30000 << 1001 << 1;
        QTest::newRow("1080p25") << 1920 << 1080 << 25 << 1 << 0;
        QTest::newRow("720p, rate unknown") << 1280 << 720 << 0 << 1 << 1;
        // With a rate of 0 a pixel rate would be 0 for both sizes, yet the two rows differ: the
        // picture size has to decide by itself.
        QTest::newRow("1080p, rate unknown") << 1920 << 1080 << 0 << 1 << 0;
        QTest::newRow("size unknown") << 0 << 0 << 25 << 1 << 0;
    }
    void threadsForAPicture()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(int, threads);
        QCOMPARE(decoderThreadsFor(width, height, num, den), threads);
    }

    // A film of each size, played by playbin as the file device does.
    void decoderOfAFilmGetsItsThreads_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("threads");
        QTest::newRow("small picture") << 320 << 240 << 1;
        QTest::newRow("1080p picture") << 1920 << 1080 << 0;
    }
    void decoderOfAFilmGetsItsThreads()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, threads);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("film.avi"));
        QVERIFY(runPipelineToEnd(QStringLiteral("videotestsrc num-buffers=5 ! video/x-raw,width=%1,height=%2,framerate=25/1 ! "
                                        "avenc_mpeg4 ! avimux ! filesink location=\"%3\"")
                             .arg(width)
                             .arg(height)
                             .arg(path)));

        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        QVERIFY(playbin);
        gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
        g_object_set(playbin, "uri", uri, "video-sink", gst_element_factory_make("fakesink", nullptr), "audio-sink",
                     gst_element_factory_make("fakesink", nullptr), nullptr);
        g_free(uri);
        // Comes before the state change because playbin creates its decoders on the way to PAUSED.
        fitDecoderThreads(playbin);
        gst_element_set_state(playbin, GST_STATE_PAUSED);
        // The change to PAUSED runs on other threads; this waits up to ten seconds for its
        // outcome.
        const bool prerolled =
            gst_element_get_state(playbin, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
        // Read while still prerolled, since playbin lets go of its decoders on the way down to
        // NULL.
        const int given = decoderThreadsOf(playbin);
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
        // Checked only after the teardown: a failing QVERIFY returns at once and would leave the
        // playbin running and unreleased.
        QVERIFY(prerolled);
        QCOMPARE(given, threads);
    }
};

QTEST_GUILESS_MAIN(DecoderThreadsTest)
#include "test_decoder_threads.moc"
