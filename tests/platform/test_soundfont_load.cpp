// The synthesizer's soundfont load, on a thread that asked for it to be
// its own: the General MIDI soundfont loads, and no thread is left behind
// by it. On a thread that did not ask, OpenMP's own threads (one per core
// but one) stay after the load, spinning for a while: that case shows what
// the count sees.

#include "gst_names.h"
#include "soundfont.h"
#include "thread_count.h"

#include <QTest>
#include <sched.h>
#include <gst/gst.h>
#include <thread>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

int coresOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

}  // namespace

class SoundfontLoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gst_init(nullptr, nullptr); }

    void loadLeavesNoThreadBehind_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("thread that asked") << true;
        QTest::newRow("thread that did not ask") << false;
    }
    void loadLeavesNoThreadBehind()
    {
        QFETCH(bool, asked);
        const QString soundfont = findSoundfont();
        QVERIFY2(!soundfont.isEmpty(), "no General MIDI soundfont installed");
        bool ready = false;
        int before = 0, after = 0;
        std::thread loader([&] {
            GstElement* synth = gst_element_factory_make(gst_names::kFluidDec, nullptr);
            if (!synth)
                return;
            gst_object_ref_sink(synth);
            if (asked)
                loadSoundfontsOnThisThread();
            g_object_set(synth, gst_names::kPropSoundfont, QFile::encodeName(soundfont).constData(), nullptr);
            before = threadCount();
            ready = gst_element_set_state(synth, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
            after = threadCount();
            gst_element_set_state(synth, GST_STATE_NULL);
            gst_object_unref(synth);
        });
        loader.join();
        QVERIFY(ready);
        if (asked || coresOfThisProcess() == 1)
            QCOMPARE(after, before);
        else
            QVERIFY2(after > before, qPrintable(QStringLiteral("%1 threads before, %2 after").arg(before).arg(after)));
    }
};

QTEST_GUILESS_MAIN(SoundfontLoadTest)
#include "test_soundfont_load.moc"
