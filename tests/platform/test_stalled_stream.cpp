// A pipeline whose streaming stopped before anything reached its sink is
// told apart from one that prerolled or is still on its way.

#include "gst_setup.h"
#include "stalled_stream.h"

#include <QElapsedTimer>
#include <QTest>

using namespace sonarium::media;

namespace {

struct Pipeline {
    GstElement* element = nullptr;
    explicit Pipeline(const char* description)
    {
        GError* error = nullptr;
        element = gst_parse_launch(description, &error);
        if (error)
            g_error_free(error);
    }
    ~Pipeline()
    {
        if (element) {
            gst_element_set_state(element, GST_STATE_NULL);
            gst_object_unref(element);
        }
    }
};

// Swallows everything that passes, end of stream included: downstream of it
// nothing ever arrives.
GstPadProbeReturn dropAll(GstPad*, GstPadProbeInfo* info, gpointer)
{
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        // Stream start, format and segment go on so that the sink is set up.
        if (GST_EVENT_TYPE(event) != GST_EVENT_EOS)
            return GST_PAD_PROBE_OK;
    }
    return GST_PAD_PROBE_DROP;
}

bool stoppedWithin(GstElement* pipeline, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (streamingHasStopped(pipeline))
            return true;
        QTest::qWait(20);
    }
    return false;
}

}  // namespace

class StalledStreamTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ensureGstreamer(); }

    void streamingStoppedBeforeTheSink()
    {
        Pipeline p("fakesrc num-buffers=3 sizetype=fixed sizemax=64 ! identity name=gate ! fakesink");
        QVERIFY(p.element);
        GstElement* gate = gst_bin_get_by_name(GST_BIN(p.element), "gate");
        GstPad* pad = gst_element_get_static_pad(gate, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM, dropAll, nullptr, nullptr);
        gst_object_unref(pad);
        gst_object_unref(gate);
        QCOMPARE(gst_element_set_state(p.element, GST_STATE_PAUSED), GST_STATE_CHANGE_ASYNC);
        QVERIFY(stoppedWithin(p.element, 5000));
        // It really never gets ready.
        QCOMPARE(gst_element_get_state(p.element, nullptr, nullptr, 200 * GST_MSECOND), GST_STATE_CHANGE_ASYNC);
    }

    void healthyPipelines_data()
    {
        QTest::addColumn<QString>("description");
        // Prerolled, its streaming thread waiting in the sink.
        QTest::newRow("prerolled") << "audiotestsrc ! fakesink";
        // Two streaming threads, both waiting.
        QTest::newRow("prerolled through a queue") << "audiotestsrc ! queue ! fakesink";
        // A short file read to its end at once, its first buffer still on
        // its way to a slow sink (a loaded machine) through a queue's thread.
        QTest::newRow("source ended, data on its way")
            << "fakesrc num-buffers=3 sizetype=fixed sizemax=64 ! queue ! identity sleep-time=1500000 ! fakesink";
        // Nothing streaming yet.
        QTest::newRow("not started") << "";
    }
    void healthyPipelines()
    {
        QFETCH(QString, description);
        if (description.isEmpty()) {
            Pipeline p("audiotestsrc ! fakesink");
            QVERIFY(p.element);
            QVERIFY(!streamingHasStopped(p.element));
            return;
        }
        Pipeline p(qPrintable(description));
        QVERIFY(p.element);
        gst_element_set_state(p.element, GST_STATE_PAUSED);
        // Never taken for stopped, on the way to ready or once there.
        QElapsedTimer clock;
        clock.start();
        while (gst_element_get_state(p.element, nullptr, nullptr, 20 * GST_MSECOND) == GST_STATE_CHANGE_ASYNC) {
            QVERIFY2(!streamingHasStopped(p.element),
                     qPrintable(QStringLiteral("taken for stopped %1 ms into the preroll").arg(clock.elapsed())));
            QVERIFY(clock.elapsed() < 5000);
        }
        QCOMPARE(gst_element_get_state(p.element, nullptr, nullptr, 0), GST_STATE_CHANGE_SUCCESS);
        QVERIFY(!stoppedWithin(p.element, 300));
    }

    void notABin()
    {
        auto* sink = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
        QVERIFY(!streamingHasStopped(sink));
        gst_object_unref(sink);
    }
};

QTEST_GUILESS_MAIN(StalledStreamTest)
#include "test_stalled_stream.moc"
