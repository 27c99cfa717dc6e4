// Taking a new element: its floating reference becomes ours, so that the
// one unref that drops it finalizes it, and an element already owned
// elsewhere gains a reference instead of being taken from its owner.

#include "gst_setup.h"

#include <QTest>

using namespace sonarium::media;

class ElementOwnershipTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ensureGstreamer(); }

    void newElementsBecomeOurs_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("pipeline") << QStringLiteral("pipeline");
        QTest::newRow("bin") << QStringLiteral("bin");
        QTest::newRow("element") << QStringLiteral("element");
    }
    void newElementsBecomeOurs()
    {
        QFETCH(QString, what);
        GstElement* made = what == QLatin1String("pipeline") ? gst_pipeline_new(nullptr)
                           : what == QLatin1String("bin")    ? gst_bin_new(nullptr)
                                                             : gst_element_factory_make("fakesink", nullptr);
        QVERIFY(made);
        QVERIFY(g_object_is_floating(made));
        GstElement* ours = takeOwnership(made);
        QCOMPARE(ours, made);
        QVERIFY(!g_object_is_floating(ours));
        QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(ours), 1);
        bool finalized = false;
        g_object_weak_ref(G_OBJECT(ours), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &finalized);
        gst_object_unref(ours);
        QVERIFY(finalized);
    }

    void ownedElementsGainAReference()
    {
        GstElement* pipeline = takeOwnership(gst_pipeline_new(nullptr));
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add(GST_BIN(pipeline), sink);  // the bin takes the floating reference
        GstElement* also = takeOwnership(sink);
        QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(also), 2);
        gst_object_unref(also);
        QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(sink), 1);
        gst_object_unref(pipeline);
    }

    void nothingStaysNothing() { QCOMPARE(takeOwnership(nullptr), nullptr); }
};

QTEST_GUILESS_MAIN(ElementOwnershipTest)
#include "test_element_ownership.moc"
