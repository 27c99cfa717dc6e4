// Elements made all or none through GStreamer's own factories: every element,
// new and floating, when every factory is there; otherwise the name of the
// first factory that gives nothing, and no element left alive. And a new
// element brought to READY and back is told apart by whether it got there,
// and freed either way. GStreamer's leaks tracer sees every element made and
// freed, so one left behind fails here as well as under LeakSanitizer.

#include "element_set.h"
#include "gst_setup.h"

#include <QTest>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace sonarium::media;

namespace {

constexpr const char* kNoSuchElement = "no-such-element-xyz";

// Stands in an entry the helper has not written yet; never dereferenced.
char unwritten;
GstElement* const kUnwritten = reinterpret_cast<GstElement*>(&unwritten);

GstTracer* leaksTracer()
{
    GstTracer* found = nullptr;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* t = tracers; t; t = t->next) {
        GstTracer* tracer = GST_TRACER(t->data);
        if (!found && std::strcmp(G_OBJECT_TYPE_NAME(tracer), "GstLeaksTracer") == 0)
            found = GST_TRACER(gst_object_ref(tracer));
    }
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

QString factoryOf(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory ? QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) : QString();
}

QString nameOf(GstElement* element)
{
    gchar* name = gst_object_get_name(GST_OBJECT(element));
    const QString result = QString::fromUtf8(name);
    g_free(name);
    return result;
}

// The elements made and freed since the last look, as the leaks tracer saw
// them, in address order.
struct Activity {
    QList<quintptr> made, freed;
};

QList<quintptr> addresses(const GstStructure* checkpoint, const char* field)
{
    QList<quintptr> found;
    const GValue* list = gst_structure_get_value(checkpoint, field);
    for (guint i = 0; list && i < gst_value_list_get_size(list); ++i) {
        const GstStructure* entry = gst_value_get_structure(gst_value_list_get_value(list, i));
        found << QByteArray(gst_structure_get_string(entry, "address")).toULongLong(nullptr, 0);
    }
    std::sort(found.begin(), found.end());
    return found;
}

QList<quintptr> addressesOf(const std::vector<GstElement*>& elements)
{
    QList<quintptr> found;
    for (GstElement* e : elements)
        found << reinterpret_cast<quintptr>(e);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

class ElementSetTest : public QObject {
    Q_OBJECT

    GstTracer* tracer_ = nullptr;

    Activity activity() const
    {
        Activity seen;
        GstStructure* checkpoint = nullptr;
        g_signal_emit_by_name(tracer_, "activity-get-checkpoint", &checkpoint);
        if (checkpoint) {
            seen.made = addresses(checkpoint, "objects-created-list");
            seen.freed = addresses(checkpoint, "objects-removed-list");
            gst_structure_free(checkpoint);
        }
        return seen;
    }

private slots:
    void initTestCase()
    {
        qputenv("GST_TRACERS", "leaks(filters=\"GstElement\",stack-traces-flags=none)");
        ensureGstreamer();
        tracer_ = leaksTracer();
        QVERIFY2(tracer_, "GStreamer's leaks tracer (coretracers) did not start");
        g_signal_emit_by_name(tracer_, "activity-start-tracking");
    }

    void init() { activity(); }

    void cleanupTestCase()
    {
        if (!tracer_)
            return;
        g_signal_emit_by_name(tracer_, "activity-stop-tracking");
        gst_object_unref(tracer_);
    }

    void allOrNone_data()
    {
        QTest::addColumn<QByteArrayList>("factories");
        QTest::addColumn<QByteArray>("missing");  // empty: every factory is there

        QTest::newRow("all there") << QByteArrayList{"audioconvert", "audioresample", "fakesink"} << QByteArray();
        QTest::newRow("missing in the middle")
            << QByteArrayList{"audioconvert", kNoSuchElement, "audioresample"} << QByteArray(kNoSuchElement);
        QTest::newRow("first missing")
            << QByteArrayList{kNoSuchElement, "audioconvert", "audioresample"} << QByteArray(kNoSuchElement);
        QTest::newRow("last missing")
            << QByteArrayList{"audioconvert", "audioresample", kNoSuchElement} << QByteArray(kNoSuchElement);
        QTest::newRow("two missing, the first named")
            << QByteArrayList{"audioconvert", kNoSuchElement, "no-such-element-abc"} << QByteArray(kNoSuchElement);
    }
    void allOrNone()
    {
        QFETCH(QByteArrayList, factories);
        QFETCH(QByteArray, missing);

        QByteArrayList names;
        for (qsizetype i = 0; i < factories.size(); ++i)
            names << "wanted-" + QByteArray::number(i);
        std::vector<GstElement*> made(factories.size(), kUnwritten);
        std::vector<WantedElement> wanted;
        for (qsizetype i = 0; i < factories.size(); ++i)
            wanted.push_back({factories[i].constData(), &made[i], names[i].constData()});

        const char* failed = makeElements(wanted);
        const Activity during = activity();

        if (!missing.isEmpty()) {
            QCOMPARE(QByteArray(failed), missing);
            for (GstElement* e : made)
                QCOMPARE(e, nullptr);
            // Whatever was made on the way is gone again.
            QCOMPARE(during.freed, during.made);
            return;
        }

        QVERIFY2(!failed, failed);
        QCOMPARE(during.made, addressesOf(made));
        QVERIFY(during.freed.isEmpty());
        for (qsizetype i = 0; i < factories.size(); ++i) {
            GstElement* e = made[i];
            QVERIFY(e && e != kUnwritten);
            QCOMPARE(factoryOf(e), QString::fromUtf8(factories[i]));
            QCOMPARE(nameOf(e), QString::fromUtf8(names[i]));
            // As gst_element_factory_make gives it: one floating reference,
            // for a bin to take.
            QVERIFY(g_object_is_floating(e));
            QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(e), 1);
        }
        for (GstElement* e : made)
            dropNewElement(e);
        QCOMPARE(activity().freed, addressesOf(made));
    }

    void readyAndBack_data()
    {
        QTest::addColumn<QByteArray>("factory");
        QTest::addColumn<QByteArray>("display");  // set on the sink; empty: left alone
        QTest::addColumn<bool>("reaches");

        QTest::newRow("a sink that opens") << QByteArray("fakesink") << QByteArray() << true;
        // Without a colon X refuses the name at once, with no host looked up.
        QTest::newRow("a display that is not there")
            << QByteArray("ximagesink") << QByteArray("not-a-display-name") << false;
        QTest::newRow("no element") << QByteArray() << QByteArray() << false;
    }
    void readyAndBack()
    {
        QFETCH(QByteArray, factory);
        QFETCH(QByteArray, display);
        QFETCH(bool, reaches);

        GstElement* element = factory.isEmpty() ? nullptr : gst_element_factory_make(factory.constData(), nullptr);
        QVERIFY(factory.isEmpty() || element);
        if (!display.isEmpty())
            g_object_set(element, "display", display.constData(), nullptr);
        QCOMPARE(reachesReady(element), reaches);
        const Activity during = activity();
        QCOMPARE(during.freed, during.made);
    }
};

QTEST_GUILESS_MAIN(ElementSetTest)
#include "test_element_set.moc"
