// Shutting down: "Salir" from the menu, its tool button and F10, the
// window manager's close key and close box, idle and during playback, in
// the window in-process; and the program itself, started as a user starts
// it, ending with status 0 through F10 and the close key: while its start-up
// probe runs, while a video plays, as a playback ends, and while the
// teardown of a file that stopped answering outlasts its bound and ends
// during the program's own end.

#include "application.h"
#include "message_box_watch.h"
#include "program_test_main.h"
#include "slow_file.h"
#include "silent_wave.h"
#include "test_media.h"
#include "window_driver.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::vcl;
using namespace sonarium::test;
using sonarium::ui::TfrmPrincipal;

namespace {

// The desktop's input tool; its key presses go through the X server and
// the window manager like a keyboard's.
bool xdotool(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

// The window that has the keyboard: its id, the process it belongs to and
// its name.
struct FocusedWindow {
    QString id;
    qint64 pid = 0;
    QString name;
};

FocusedWindow focusedWindow()
{
    // Asked of the X server itself, not of the window manager's note on the
    // root window (_NET_ACTIVE_WINDOW): that note still names a window after
    // it is destroyed, and the next program's main window often gets the
    // same id, so it may seem to have the keyboard before it does, and a key
    // sent then goes nowhere. One call, so that the answers are about the
    // same window.
    QString out;
    if (!xdotool({"getwindowfocus", "getwindowpid", "getwindowname", "getwindowgeometry", "--shell"}, &out))
        return {};
    const QStringList lines = out.split(QLatin1Char('\n'));
    const QString idLine = lines.value(2);
    if (!idLine.startsWith(QLatin1String("WINDOW=")))
        return {};
    return {idLine.mid(7), lines[0].toLongLong(), lines[1]};
}

// Waits until the window that has the keyboard is one of PID's that WANTED
// accepts. The window manager gives the keyboard to a window that appears,
// and back to the main window when a dialog closes, as it does for a user.
template <typename Wanted>
FocusedWindow waitForFocus(qint64 pid, Wanted wanted)
{
    QDeadlineTimer deadline(15000);
    do {
        const FocusedWindow f = focusedWindow();
        if (f.pid == pid && wanted(f))
            return f;
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    return {};
}

// What each of the program's threads is doing: its name, its state and
// where in the kernel it waits (a main thread blocked on a lock or a
// reply reads differently from one idle in its event loop).
QString threadsOf(qint64 pid)
{
    QStringList out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char* what) {
            QFile f(tasks.filePath(tid + QLatin1Char('/') + QLatin1String(what)));
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
        };
        const QString stat = read("stat");
        const QString state = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2, 1);
        out << QStringLiteral("%1 %2 %3 %4").arg(tid, read("comm"), state, read("wchan"));
    }
    return out.join(QLatin1String("; "));
}

// Play, as the desktop's player controls ask for it, once the program has
// taken its name on the session bus.
bool playFromTheBus()
{
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.sonarium");
    QProcess wait;
    wait.start(QStringLiteral("gdbus"), {"wait", "--session", "--timeout", "15", name});
    if (!wait.waitForFinished(20000) || wait.exitCode() != 0)
        return false;
    return QProcess::execute(QStringLiteral("gdbus"), {"call", "--session", "--dest", name, "--object-path",
                                                       "/org/mpris/MediaPlayer2", "--method",
                                                       "org.mpris.MediaPlayer2.Player.Play"}) == 0;
}

}  // namespace

class ShutdownTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing from the test desktop");
        // Closing the window must not end the test program's own loop.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void closingTheWindow_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("playing");
        for (bool playing : {false, true})
            for (const char* route : {"Salir entry", "Salir button", "F10", "close key", "close box"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(route, playing ? "playing" : "idle")))
                    << QString::fromLatin1(route) << playing;
    }

    void closingTheWindow()
    {
        QFETCH(QString, route);
        QFETCH(bool, playing);
        MessageBoxWatch boxes;
        auto w = startWindow();
        if (playing) {
            DialogAnswer answer(mediaPath(kToneMp3.name));
            QTest::keyClick(w.get(), Qt::Key_F2);
            QVERIFY(answer.answered());
            QTest::mouseClick(w->Control->Bar()->Button(btPlay), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(w->Control->Position() > 200, 10000);
            QCOMPARE(w->Control->Mode(), mpPlaying);
        }
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (route == "Salir entry") {
            for (QAction* a : w->mnuMenu->actions().first()->menu()->actions())
                if (auto* item = qobject_cast<TMenuItem*>(a); item && item->Action() == w->ActSalir)
                    item->trigger();
        } else if (route == "Salir button") {
            for (auto* b : w->ToolBar1->findChildren<TToolButton*>())
                if (b->Action() == w->ActSalir)
                    QTest::mouseClick(b, Qt::LeftButton);
        } else if (route == "F10") {
            QTest::keyClick(w.get(), Qt::Key_F10);
        } else if (route == "close key") {
            QVERIFY(xdotool({"key", "--clearmodifiers", "alt+F4"}));
        } else {
            // The close button at the right end of the title bar.
            const QRect frame = w->frameGeometry();
            const int titleBar = w->geometry().top() - frame.top();
            QVERIFY(titleBar > 4);
            QVERIFY(xdotool({"mousemove", QString::number(frame.right() - titleBar / 2),
                             QString::number(frame.top() + titleBar / 2), "click", "1"}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        QVERIFY(!w->Control->IsOpen());
        QTRY_VERIFY(!w->EventoPosicion->isActive());
        QTest::qWait(100);
        QCOMPARE(boxes.seen().size(), 0);
    }

    // "Salir" during playback leaves no position timer behind: the device's
    // own notification comes later, from the event loop, and a tick before
    // it would find nothing open and report it.
    void salirStopsThePositionTimer()
    {
        MessageBoxWatch boxes;
        auto w = startWindow();
        DialogAnswer answer(mediaPath(kToneMp3.name));
        QTest::keyClick(w.get(), Qt::Key_F2);
        QVERIFY(answer.answered());
        // The open's own notifications come first, as they do before a user
        // can click Play.
        QTest::qWait(300);
        QTest::mouseClick(w->Control->Bar()->Button(btPlay), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->Control->Position() > 200, 10000);
        QVERIFY(w->EventoPosicion->isActive());
        w->ActSalir->Execute();
        QVERIFY(!w->EventoPosicion->isActive());
        QTest::qWait(100);
        QCOMPARE(boxes.seen().size(), 0);
    }

    // The program as a user starts it, ended by the keyboard.
    void theProgramEnds_data()
    {
        QTest::addColumn<QString>("how");
        // As soon as the window has the keyboard: its probe of the devices
        // runs then, and F10 waits for it.
        QTest::newRow("F10") << "F10";
        QTest::newRow("close key") << "alt+F4";
        QTest::newRow("close key during a video") << "video";
        QTest::newRow("F10 as a playback ends") << "end";
        QTest::newRow("F10 while a teardown outlasts its bound") << "held";
    }

    void theProgramEnds()
    {
        QFETCH(QString, how);
        // What the program opens from its argument: a film, a short wave to
        // play to its end, or one whose reads stop answering part way. (The
        // film is not typed into the open dialog: its name field's
        // completion list shows up when the folder has been read, and may
        // take the Return key typed after the name.)
        QStringList arguments;
        QTemporaryDir dir;
        SlowFile slow;
        if (how == "video") {
            arguments << mediaPath(kClipAvi.name);
        } else if (how == "end") {
            arguments << mediaPath(kToneStereo16.name);
        } else if (how == "held") {
            QVERIFY(dir.isValid());
            const QString source = dir.filePath(QStringLiteral("silencio.wav"));
            QVERIFY(writeSilentCdWave(source, 4));
            // The open's reading and a second and a half of sound answer.
            QVERIFY(slow.start(dir.path(), QStringLiteral("lento.wav"), source, 44 + 44100 * 4 * 3 / 2, 4096));
            arguments << slow.path();
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SONARIUM_CD_DEVICE", mediaPath(kCdAudioCue));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(SONARIUM_PROGRAM), arguments);
        QVERIFY(program.waitForStarted());
        // Found by the window that gets the keyboard: a search by name would
        // also find the main window's native child windows, which carry its
        // name and never get the keyboard.
        const qint64 pid = program.processId();
        const QString title = QStringLiteral("Velmoraz - Sonarium");
        const QString caption = arguments.isEmpty() ? title : arguments.first();
        const FocusedWindow main = waitForFocus(pid, [&](const FocusedWindow& f) { return f.name == caption; });
        // What a failure leaves to look at: who has the keyboard, what the
        // program's threads are doing, and what it said.
        const auto seen = [&] {
            const FocusedWindow f = focusedWindow();
            QString active;
            xdotool({"getactivewindow"}, &active);
            return QStringLiteral("keyboard on window %1 of process %2, \"%3\"; the window manager names %4 "
                                  "active; the program's threads: %5; the program said: %6")
                .arg(f.id)
                .arg(f.pid)
                .arg(f.name, active, threadsOf(pid), QString::fromUtf8(program.readAllStandardError()));
        };
        // (Qt's QVERIFY2 builds its message even when the check passes.)
        if (main.id.isEmpty())
            QFAIL(qPrintable(seen()));
        if (how == "video") {
            QVERIFY(program.state() == QProcess::Running);
            how = "alt+F4";
        } else if (how == "end") {
            QVERIFY(playFromTheBus());
            // The sound starts about a second late on the test's sound
            // server: F10 comes as the wave's two seconds run out.
            QTest::qWait(kToneStereo16.durationMs + 900);
            how = "F10";
        } else if (how == "held") {
            QVERIFY(playFromTheBus());
            // Past what answers: the program's streaming thread waits in a
            // read, and the close's teardown outlasts its bound.
            QTest::qWait(2500);
            how = "F10";
        }
        QVERIFY(xdotool({"key", "--clearmodifiers", how}));
        if (slow.path().size()) {
            // The window goes once the teardown has been left to end by
            // itself; the file's server goes with it, and the read fails while
            // the program ends.
            QDeadlineTimer gone(15000);
            QElapsedTimer closing;
            closing.start();
            while (focusedWindow().pid == pid && !gone.hasExpired())
                QTest::qWait(20);
            qInfo("the window went %lld ms after F10", closing.elapsed());
            slow.stop();
        }
        if (!program.waitForFinished(15000))
            QFAIL(qPrintable(seen()));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(errors));
        QCOMPARE(program.exitCode(), 0);
    }
};

SONARIUM_PROGRAM_TEST_MAIN(ShutdownTest)

#include "test_shutdown.moc"
