// The player without its bar tells what happens: each request and each
// notification is heard as signals, in the order a listener can rely on,
// over real generated media in the test desktop.

#include "device_error.h"
#include "media_control.h"
#include "program_test_main.h"
#include "test_media.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::vcl;
using namespace sonarium::test;

namespace {

QString maskOf(TButtonSet set)
{
    QString m;
    for (int i = 0; i < kButtonCount; ++i)
        m += set.Contains(static_cast<TMPBtnType>(i)) ? QLatin1Char('1') : QLatin1Char('0');
    return m;
}

// Every signal of the player as a line, in the order heard.
class Heard : public QObject {
public:
    explicit Heard(TMediaControl& c)
    {
        connect(&c, &TMediaControl::Opened, this, [this] { lines << QStringLiteral("opened"); });
        connect(&c, &TMediaControl::TitleChanged, this, [this, &c] { lines << QStringLiteral("title ") + c.Title(); });
        connect(&c, &TMediaControl::Closed, this, [this] { lines << QStringLiteral("closed"); });
        connect(&c, &TMediaControl::ModeChanged, this,
                [this](TMPModes m) { lines << QStringLiteral("mode %1").arg(modeName(m)); });
        connect(&c, &TMediaControl::Notified, this,
                [this](TMPNotifyValues v) { lines << QStringLiteral("notified %1").arg(resultName(v)); });
        connect(&c, &TMediaControl::EnabledButtonsChanged, this,
                [this](TButtonSet s) { lines << QStringLiteral("buttons %1").arg(maskOf(s)); });
        connect(&c, &TMediaControl::Sought, this, [this] { lines << QStringLiteral("sought"); });
        connect(&c, &TMediaControl::Failed, this, [this](const QString& t) { lines << QStringLiteral("failed ") + t; });
    }
    QStringList take() { return std::exchange(lines, {}); }
    QStringList lines;

private:
    static QString modeName(TMPModes m)
    {
        switch (m) {
        case mpNotReady: return QStringLiteral("not ready");
        case mpStopped: return QStringLiteral("stopped");
        case mpPlaying: return QStringLiteral("playing");
        case mpRecording: return QStringLiteral("recording");
        case mpSeeking: return QStringLiteral("seeking");
        case mpPaused: return QStringLiteral("paused");
        case mpOpen: return QStringLiteral("open");
        }
        return {};
    }
    static QString resultName(TMPNotifyValues v)
    {
        switch (v) {
        case nvSuccessful: return QStringLiteral("successful");
        case nvSuperseded: return QStringLiteral("superseded");
        case nvAborted: return QStringLiteral("aborted");
        case nvFailure: return QStringLiteral("failure");
        }
        return {};
    }
};

}  // namespace

class MediaControlTest : public QObject {
    Q_OBJECT
private slots:
    // A wave opened, played to its end, paused and stopped, sought and
    // closed: what each step tells, and nothing more.
    void aPlaybackIsTold()
    {
        TMediaControl c;
        Heard heard(c);
        c.SetFileName(mediaPath(kToneStereo16.name));
        c.Open();
        // Next, Prev, Play and Record answer; the device stands stopped.
        QCOMPARE(heard.take(), (QStringList{"buttons 100110010", "opened", "mode stopped"}));

        c.SetPosition(500);
        QCOMPARE(heard.take(), QStringList{"sought"});

        c.Play();
        QCOMPARE(heard.take(), (QStringList{"buttons 011110000", "mode playing"}));
        c.Pause();
        QCOMPARE(heard.take(), (QStringList{"buttons 111110010", "mode paused"}));
        c.Pause();  // resumes
        QCOMPARE(heard.take(), (QStringList{"buttons 011110000", "mode playing"}));
        // The pause ended the first Play's request, told from the event
        // loop; the resumed one goes on.
        QTRY_COMPARE(heard.lines, QStringList{"notified aborted"});
        heard.take();
        // The end: the buttons as after Stop, the mode, then the request's
        // outcome, once.
        const QStringList end{"buttons 100110010", "mode stopped", "notified successful"};
        QTRY_COMPARE_WITH_TIMEOUT(heard.lines, end, 10000);
        heard.take();

        c.Play();
        c.Stop();
        QCOMPARE(heard.take(), (QStringList{"buttons 011110000", "mode playing", "buttons 100110010", "mode stopped"}));
        // The stopped request's notification comes from the event loop.
        QTRY_COMPARE(heard.lines, QStringList{"notified aborted"});
        heard.take();

        c.Close();
        QCOMPARE(heard.take(), (QStringList{"buttons 000000000", "closed", "mode not ready"}));
        c.Close();
        QCOMPARE(heard.take(), QStringList{});
    }

    // A medium's title is told once it is known, and once only: an MP3's
    // parser posts the same tags again and again as the file plays.
    void theTitleIsTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("encoder");
        QTest::newRow("wave") << "titulado.wav" << QStringList{"wavenc"};
        QTest::newRow("MP3") << "titulado.mp3" << QStringList{"lamemp3enc", "!", "id3v2mux"};
    }
    void theTitleIsTold()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, encoder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString titled = dir.filePath(name);
        QProcess make;
        make.start(QStringLiteral("gst-launch-1.0"),
                   QStringList{"-q", "audiotestsrc", "num-buffers=10", "samplesperbuffer=4410", "!",
                               "audio/x-raw,rate=44100,channels=2", "!", "taginject",
                               "tags=\"title=\\\"Tono\\ de\\ prueba\\\"\"", "!"}
                       + encoder + QStringList{"!", "filesink", "location=" + titled});
        QVERIFY(make.waitForFinished(30000));
        QCOMPARE(make.exitCode(), 0);

        TMediaControl c;
        Heard heard(c);
        c.SetFileName(titled);
        c.Open();
        QCOMPARE(c.Title(), QStringLiteral("Tono de prueba"));
        c.Play();
        // Whatever the pipeline posted before its end has been heard by the
        // time the end's notification is.
        QTRY_VERIFY_WITH_TIMEOUT(heard.lines.contains(QStringLiteral("notified successful")), 10000);
        const QStringList lines = heard.take();
        QCOMPARE(lines.filter(QStringLiteral("title")), QStringList{"title Tono de prueba"});
        QVERIFY(lines.indexOf(QStringLiteral("title Tono de prueba")) > lines.indexOf(QStringLiteral("opened")));
    }

    // A request that raises says so first; an open that fails leaves no
    // device and tells no "opened".
    void failuresAreTold()
    {
        TMediaControl c;
        Heard heard(c);
        c.SetFileName(QStringLiteral("/no/such/file.wav"));
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, c.Open());
        const QStringList lines = heard.take();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.front(), QStringLiteral("failed ") + c.ErrorMessage());
        QVERIFY(!c.IsOpen());

        c.SetFileName(mediaPath(kToneStereo16.name));
        c.Open();
        heard.take();
        // A wave plays but has no frames to step by.
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, c.Step());
        QCOMPARE(heard.take(), QStringList{QStringLiteral("failed ") + c.ErrorMessage()});
    }
};

SONARIUM_PROGRAM_TEST_MAIN(MediaControlTest)
#include "test_media_control.moc"
