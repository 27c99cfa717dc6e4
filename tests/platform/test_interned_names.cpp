// GLib keeps every name interned in the process (structure and field names,
// signal and property names) in one table that it never frees, and it
// leaves the table's old arrays in place when it grows. The sanitizer pass
// therefore does not count those arrays as leaks. That is sound only while
// the table stops growing once every kind of media has been opened: this
// test opens, plays and closes every fixture again and again and checks
// that later rounds intern no new name.

#include "media_player.h"
#include "program_test_main.h"
#include "test_media.h"

#include <QTest>
#include <QWidget>
#include <glib.h>

using namespace sonarium::vcl;
using namespace sonarium::test;

namespace {

// The next free place in the table: a name never seen before takes it.
int nextQuark()
{
    static int probes = 0;
    const QByteArray probe = "sonarium-interned-names-probe-" + QByteArray::number(++probes);
    return static_cast<int>(g_quark_from_string(probe.constData()));
}

// Everything a user does with a file that reaches the pipeline: open, play
// a little, move, pause, stop, close.
void useEveryFixture(QWidget& panel)
{
    for (const MediaFile* f : kMediaFiles) {
        TMediaPlayer p;
        p.SetDisplay(&panel);
        p.SetFileName(mediaPath(f->name));
        p.Open();
        p.Play();
        QTest::qWait(150);
        p.SetPosition(p.Length() / 2);
        p.Pause();
        p.Stop();
        p.Close();
    }
}

}  // namespace

class InternedNamesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("test")); }

    void tableStopsGrowingAfterFirstUse()
    {
        QWidget panel;
        panel.setAttribute(Qt::WA_NativeWindow);
        panel.resize(kVideoWidth, kVideoHeight);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        const int start = nextQuark();
        useEveryFixture(panel);
        const int warm = nextQuark();
        // The first round interns what the media's elements and formats use.
        qInfo("first round: %d names interned", warm - start - 1);
        QVERIFY2(warm - start > 1, "the first round interned nothing: the probe does not see the table");

        for (int round = 0; round < 3; ++round)
            useEveryFixture(panel);
        const int after = nextQuark();
        // Only the probe itself is new.
        QVERIFY2(after - warm == 1, qPrintable(QStringLiteral("%1 names interned after the first round")
                                                  .arg(after - warm - 1)));
    }
};

SONARIUM_PROGRAM_TEST_MAIN(InternedNamesTest)

#include "test_interned_names.moc"
