// No device acts on a message from an earlier run. The end of a play is
// held back on its way to the GUI thread, the user's move is made, and only
// then is the end let through: the device must drop it and go on with the
// newer run, over every device kind. A stale error is dropped the same
// way, while the current run's own end and errors are still acted on.

#include "bus_relay.h"
#include "cd_drive.h"
#include "device_helpers.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <functional>

using namespace sonarium::media;
using namespace sonarium::test;

Q_DECLARE_METATYPE(Mode)

namespace {

// Catches the first end-of-stream on its way to any device and runs the
// user's move before it is delivered. With `withError`, an error is raised
// on the same pipeline first (tagged like the end, with the run before the
// move) and the end itself is swallowed, so that only the stale error
// comes through.
class EndHolder : public QObject {
public:
    std::function<void()> move;
    bool withError = false;
    bool held = false;
    bool errorPassed = false;

    EndHolder() { QCoreApplication::instance()->installEventFilter(this); }
    ~EndHolder() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* target, QEvent* e) override
    {
        if (e->type() != RelayedMessage::eventType())
            return QObject::eventFilter(target, e);
        auto* relayed = static_cast<RelayedMessage*>(e);
        const GstMessageType type = GST_MESSAGE_TYPE(relayed->message());
        if (type == GST_MESSAGE_ERROR && held) {
            errorPassed = true;
            return false;
        }
        if (type != GST_MESSAGE_EOS || held)
            return false;
        held = true;
        if (withError) {
            GstObject* pipeline = GST_MESSAGE_SRC(relayed->message());
            GError* err = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "stale");
            gst_element_post_message(GST_ELEMENT(pipeline), gst_message_new_error(pipeline, err, nullptr));
            g_error_free(err);
        }
        move();
        return withError;
    }
};

struct Medium {
    const char* name;
    bool cd;
};

const Medium kMedia[] = {
    {kToneStereo16.name, false},
    {kMelodyMid.name, false},
    {kClipAvi.name, false},
    {kCdAudioCue, true},
};

std::unique_ptr<MediaDevice> openMedium(const Medium& m)
{
    if (!m.cd)
        return openMediaFile(mediaPath(m.name));
    qputenv(kCdDeviceVariable, QFile::encodeName(mediaPath(m.name)));
    auto device = openCdDevice();
    qunsetenv(kCdDeviceVariable);
    return device;
}

std::uint32_t lengthMs(MediaDevice& d)
{
    std::uint32_t length = 0;
    d.length(length);
    return length;
}

constexpr int kEndWaitMs = 15000;  // the null sink starts about a second late

}  // namespace

class StaleMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void staleMessagesAreDropped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("cd");
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<Mode>("modeAfter");
        QTest::addColumn<std::vector<NotifyResult>>("heardAfter");
        using R = std::vector<NotifyResult>;
        for (const Medium& m : kMedia) {
            for (bool withError : {false, true}) {
                const QString what = withError ? QStringLiteral("stale error") : QStringLiteral("stale end");
                auto row = [&](const char* move) -> QTestData& {
                    return QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                        .arg(QLatin1String(m.name), what, QLatin1String(move))))
                        << QString::fromLatin1(m.name) << m.cd << QString::fromLatin1(move) << withError;
                };
                // Dragging the bar back and Previous while the last buffer
                // plays: playback goes on, nothing is reported yet.
                row("seek back") << Mode::Playing << R{};
                row("previous") << Mode::Playing << R{};
                // Stopped: the stop's own notification only.
                row("stop") << Mode::Stopped << R{NotifyResult::Aborted};
                // Play again while playing begins no new run: the end (or
                // the error) is the current run's and is acted on.
                row("play again") << Mode::Stopped
                                  << R{NotifyResult::Superseded,
                                       withError ? NotifyResult::Failure : NotifyResult::Successful};
            }
        }
    }

    void staleMessagesAreDropped()
    {
        QFETCH(QString, file);
        QFETCH(bool, cd);
        QFETCH(QString, move);
        QFETCH(bool, withError);
        QFETCH(Mode, modeAfter);
        QFETCH(std::vector<NotifyResult>, heardAfter);

        const QByteArray name = file.toLatin1();
        auto device = openMedium(Medium{name.constData(), cd});
        QVERIFY(device);
        const std::uint32_t length = lengthMs(*device);
        QVERIFY(length > 1000);

        Listener listener;
        EndHolder holder;
        holder.withError = withError;
        holder.move = [&] {
            if (move == QLatin1String("seek back"))
                QVERIFY(!device->seek(length - 900));
            else if (move == QLatin1String("previous"))
                QVERIFY(!device->seekToStart());
            else if (move == QLatin1String("play again"))
                QVERIFY(!device->play(listener.make()));
            else
                QVERIFY(!device->stop());
        };

        QVERIFY(!device->seek(length - 300));
        QVERIFY(!device->play(listener.make()));
        QTRY_VERIFY_WITH_TIMEOUT(holder.held, kEndWaitMs);
        if (withError)
            QTRY_VERIFY(holder.errorPassed);
        // Whatever was queued by then, and the notifications it causes, are
        // delivered too.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();

        QTRY_COMPARE(listener.heard, heardAfter);
        QCOMPARE(device->mode(), modeAfter);
        if (modeAfter != Mode::Playing)
            return;

        // The newer run still ends, and says so exactly once.
        QVERIFY(!device->seek(length - 300));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), kEndWaitMs);
        QTest::qWait(200);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
        QCOMPARE(device->mode(), Mode::Stopped);
        std::uint32_t position = 0;
        device->position(position);
        QCOMPARE(position, length);
    }
};

QTEST_GUILESS_MAIN(StaleMessagesTest)
#include "test_stale_messages.moc"
