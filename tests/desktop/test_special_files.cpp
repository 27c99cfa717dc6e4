// Paths that name no file to play, and a file that stops answering, opened
// the three ways a user can name them: as the program's argument, through
// "Abrir..." and its dialog, and through the desktop's player controls.
// Each gives its own message box, once, within the open's time limit; the
// window answers afterwards (F7 opens its dialog and plays a good file);
// and no thread is left behind once whatever was read from has gone. A
// file that stops answering once it is open is given up on the same way
// when the user asks for something that needs it.

#include "desktop_links.h"
#include "desktop_names.h"
#include "device_error.h"
#include "device_open.h"
#include "program_test_main.h"
#include "slow_file.h"
#include "media_player_types.h"
#include "silent_wave.h"
#include "test_media.h"
#include "thread_count.h"
#include "window_driver.h"
#include "window_view.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gst/gst.h>
#include <sys/stat.h>

using namespace sonarium::test;
using sonarium::desktop::DesktopLinks;
using sonarium::media::ErrorCode;
using sonarium::media::errorText;
using namespace sonarium::vcl;
namespace names = sonarium::desktop::names;

namespace {

const QString kTitle = QStringLiteral("Velmoraz - Sonarium");
const int kOpenLimitMs = sonarium::media::OpenRequest{}.timeLimitMs;
// What the rest of an open may add to the limit: the window's own work
// and the message box coming up.
constexpr int kSlackMs = 5000;

enum class Way { Argument, Dialog, Bus };

}  // namespace

class SpecialFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QLocalServer socket_;
    QString pipe_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        pipe_ = dir_.filePath(QStringLiteral("tubo.wav"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe_).constData(), 0600), 0);
        socket_.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(socket_.listen(dir_.filePath(QStringLiteral("enchufe.wav"))));
        // What stays for the program's whole life is started once here: the
        // dialog's helpers, the sound output, the bus connection.
        auto w = startWindow();
        DesktopLinks links(*w);
        QVERIFY(openFromMenu(*w, mediaPath(kToneStereo16.name)));
        QCOMPARE(w->windowTitle(), mediaPath(kToneStereo16.name));
    }

    void refusedInTime_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        const QList<std::pair<const char*, Way>> ways = {
            {"argument", Way::Argument}, {"Abrir", Way::Dialog}, {"bus", Way::Bus}};
        const QList<std::pair<const char*, ErrorCode>> kinds = {
            {"named pipe without a writer", ErrorCode::IsPipe},
            {"named pipe with a writer", ErrorCode::IsPipe},
            {"socket", ErrorCode::IsSocket},
            {"device", ErrorCode::IsDevice},
            {"folder", ErrorCode::IsFolder},
            {"file that stops answering", ErrorCode::FileNotResponding},
            {"wave that stops answering midway", ErrorCode::OpenTimeout},
            {"mp3 that stops answering midway", ErrorCode::FileNotResponding},
        };
        for (const auto& [kind, code] : kinds)
            for (const auto& [way, w] : ways) {
                // The dialog goes into a folder named in it, never returns it.
                if (code == ErrorCode::IsFolder && w == Way::Dialog)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(way))))
                    << int(w) << QString::fromLatin1(kind) << int(code);
            }
    }

    void refusedInTime()
    {
        QFETCH(int, way);
        QFETCH(QString, kind);
        QFETCH(int, code);

        QString path;
        SlowFile slow;
        QProcess writer;
        if (kind.startsWith(QLatin1String("named pipe"))) {
            path = pipe_;
            // A writer that would send a whole wave into the pipe, waiting
            // for a reader.
            if (kind.endsWith(QLatin1String("writer"))) {
                writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec cat \"$0\" > \"$1\""),
                                                   mediaPath(kToneStereo16.name), pipe_});
                QVERIFY(writer.waitForStarted());
            }
        } else if (kind == QLatin1String("socket")) {
            path = socket_.fullServerName();
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("folder")) {
            path = dir_.filePath(QStringLiteral("carpeta.wav"));
            QVERIFY(QDir().mkpath(path));
        } else if (kind.startsWith(QLatin1String("mp3"))) {
            // Long enough that its head is known and opens before a read
            // stops answering: its frames in between are read only to learn
            // its length. Frames after frames make a longer MPEG audio file.
            QFile tone(mediaPath(kToneMp3.name));
            QVERIFY(tone.open(QIODevice::ReadOnly));
            const QByteArray frames = tone.readAll();
            const QString source = dir_.filePath(QStringLiteral("largo.mp3"));
            QFile longer(source);
            QVERIFY(longer.open(QIODevice::WriteOnly));
            for (int i = 0; i < 16; ++i)
                QVERIFY(longer.write(frames) == frames.size());
            longer.close();
            const qint64 size = longer.size();
            QVERIFY(slow.start(dir_.path(), QStringLiteral("lento.mp3"), source, size / 2, size / 8));
            path = slow.path();
        } else if (kind.startsWith(QLatin1String("wave"))) {
            // Its head and the start of its sound are read.
            const QString source = mediaPath(kToneStereo16.name);
            QVERIFY(slow.start(dir_.path(), QStringLiteral("lento.wav"), source, QFileInfo(source).size() * 5 / 6));
            path = slow.path();
        } else {
            QVERIFY(slow.start(dir_.path(), QStringLiteral("lento.wav"), mediaPath(kToneStereo16.name), 0));
            path = slow.path();
        }
        const QString expected = errorText(ErrorCode(code)) + QStringLiteral(" (") + path + QStringLiteral(")");

        const int threadsBefore = threadCount();
        MessageBoxWatch boxes;
        QElapsedTimer clock;
        std::unique_ptr<sonarium::ui::TfrmPrincipal> w;
        std::unique_ptr<DesktopLinks> links;
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("cliente"));
        switch (Way(way)) {
        case Way::Argument:
            clock.start();
            w = startWindowWithArguments({path});
            break;
        case Way::Dialog:
            w = startWindow();
            clock.start();
            QVERIFY(openFromMenu(*w, path));
            break;
        case Way::Bus: {
            w = startWindow();
            links = std::make_unique<DesktopLinks>(*w);
            QVERIFY(links->Mpris());
            QDBusMessage open = QDBusMessage::createMethodCall(QString::fromLatin1(names::kBusName),
                                                               QString::fromLatin1(names::kObjectPath),
                                                               QString::fromLatin1(names::kPlayerInterface),
                                                               QStringLiteral("OpenUri"));
            open.setArguments({QUrl::fromLocalFile(path).toString()});
            clock.start();
            client.asyncCall(open);
            break;
        }
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, kOpenLimitMs + kSlackMs);
        const qint64 took = clock.elapsed();
        if (took > kOpenLimitMs + kSlackMs)
            QFAIL(qPrintable(QStringLiteral("the message came after %1 ms").arg(took)));
        QCOMPARE(boxes.seen().front().title, kTitle);
        QCOMPARE(boxes.seen().front().text, expected);
        QCOMPARE(w->windowTitle(), kTitle);
        QVERIFY(!w->Control->IsOpen());
        // And only one.
        QTest::qWait(300);
        QCOMPARE(boxes.seen().size(), 1);

        // Nothing left running once the file's server and the pipe's writer
        // are gone.
        slow.stop();
        writer.kill();
        writer.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT((g_thread_pool_stop_unused_threads(), threadCount() <= threadsBefore), 10000);

        // The window answers: F7 opens the dialog, and a good file plays.
        QVERIFY(openFromMenu(*w, mediaPath(kToneStereo16.name)));
        QCOMPARE(w->windowTitle(), mediaPath(kToneStereo16.name));
        QCOMPARE(boxes.seen().size(), 1);
        links.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("cliente"));
    }

    void givenUpOnceOpen_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("bar moved past where the reads stop") << QStringLiteral("seek");
        QTest::newRow("played after recording into it") << QStringLiteral("record");
    }

    // A wave whose reads stop answering half way, once it is open: the
    // user's next request that needs the rest of it gets the message
    // within the open's time limit, and the window answers afterwards.
    void givenUpOnceOpen()
    {
        QFETCH(QString, use);
        constexpr int kSeconds = 6;
        const QString source = dir_.filePath(QStringLiteral("silencio.wav"));
        QVERIFY(writeSilentCdWave(source, kSeconds));
        SlowFile slow;
        QVERIFY(slow.start(dir_.path(), QStringLiteral("lento.wav"), source, QFileInfo(source).size() / 2, 4096));
        const QString expected =
            errorText(ErrorCode::FileNotResponding) + QStringLiteral(" (") + slow.path() + QStringLiteral(")");

        const int threadsBefore = threadCount();
        MessageBoxWatch boxes;
        auto w = startWindow();
        QVERIFY(openFromMenu(*w, slow.path()));
        QCOMPARE(w->windowTitle(), slow.path());
        // The open's own notifications, already queued, are handled before
        // any click of the user's.
        QCoreApplication::processEvents();
        const auto click = [&](TMPBtnType button) {
            QTest::mouseClick(w->Control->Bar()->Button(button), Qt::LeftButton);
        };
        QElapsedTimer clock;
        if (use == QLatin1String("seek")) {
            click(btPlay);
            // Past the half that answers: the sound has stopped coming.
            QTRY_VERIFY_WITH_TIMEOUT(w->Posicion->Position() >= 1, 5000);
            QTest::qWait(kSeconds / 2 * 1000);
            // The move seeks, which waits for the reading to let go; the
            // window comes back within the limit. A seek says nothing; the
            // playback stops, and Play says why.
            clock.start();
            w->Posicion->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            if (clock.elapsed() > kOpenLimitMs + kSlackMs)
                QFAIL(qPrintable(QStringLiteral("the move took %1 ms").arg(clock.elapsed())));
            QTRY_VERIFY(w->Control->Bar()->Button(btPlay)->isEnabled());
            QCOMPARE(boxes.seen().size(), 0);
            click(btPlay);
        } else {
            // The working copy needs the whole original.
            click(btRecord);
            QTest::qWait(500);
            click(btStop);
            clock.start();
            click(btPlay);
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, kOpenLimitMs + kSlackMs);
        const qint64 took = clock.elapsed();
        if (took > kOpenLimitMs + kSlackMs)
            QFAIL(qPrintable(QStringLiteral("the message came after %1 ms").arg(took)));
        QCOMPARE(boxes.seen().front().title, kTitle);
        QCOMPARE(boxes.seen().front().text, expected);
        QTest::qWait(300);
        QCOMPARE(boxes.seen().size(), 1);

        // The window answers: F7 opens the dialog, and a good file plays.
        QVERIFY(openFromMenu(*w, mediaPath(kToneStereo16.name)));
        QCOMPARE(w->windowTitle(), mediaPath(kToneStereo16.name));
        click(btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(w->Control->Position() > 0, 5000);
        QCOMPARE(boxes.seen().size(), 1);

        // Nothing left running once the file's server has gone.
        slow.stop();
        w.reset();
        QTRY_VERIFY_WITH_TIMEOUT((g_thread_pool_stop_unused_threads(), threadCount() <= threadsBefore), 10000);
    }
};

SONARIUM_PROGRAM_TEST_MAIN(SpecialFilesTest)
#include "test_special_files.moc"
