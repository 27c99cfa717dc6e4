// The desktop's player controls, called as the desktop calls them: a
// client on the test desktop's session bus (its own connection) calls the
// methods and reads the properties of the window's player, hears the tone
// it plays from the null sink, and sees the changes announced in order.

#include "bus_values.h"
#include "desktop_links.h"
#include "desktop_names.h"
#include "message_box_watch.h"
#include "program_test_main.h"
#include "sound_capture.h"
#include "test_media.h"
#include "window_driver.h"
#include "window_view.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::test;
using namespace sonarium::vcl;
using sonarium::desktop::DesktopLinks;
namespace names = sonarium::desktop::names;

namespace {

const QString kService = QString::fromLatin1(names::kBusName);
const QString kPath = QString::fromLatin1(names::kObjectPath);
const QString kRoot = QString::fromLatin1(names::kRootInterface);
const QString kPlayer = QString::fromLatin1(names::kPlayerInterface);
const QString kTitled = QStringLiteral("Tono de prueba");
constexpr int kTitledSeconds = 6;
// gst-launch reads quotes and escaped spaces inside a property value.
const QString kTitleTag = QStringLiteral("tags=\"title=\\\"Tono\\ de\\ prueba\\\"\"");

}  // namespace

class MprisTest : public QObject {
    Q_OBJECT
public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
    {
        QCOMPARE(interface, kPlayer);
        QVERIFY(invalidated.isEmpty());
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            changes_.append({it.key(), plainBusValue(it.value())});
    }
    void seeked(qlonglong position) { seeks_.append(position); }

private:
    // A bus call from the client, answered while this thread's event loop
    // keeps the player running.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = client_.asyncCall(m);
        for (int i = 0; i < 1000 && !pending.isFinished(); ++i)
            QTest::qWait(10);
        if (!pending.isFinished())
            qWarning("no answer to %s", qPrintable(method));
        return pending.reply();
    }
    void act(const QString& method, const QVariantList& args = {})
    {
        const QDBusMessage reply = call(kPlayer, method, args);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(method + ": " + reply.errorMessage()));
    }
    QVariant get(const QString& interface, const QString& name)
    {
        const QDBusMessage reply = call(QString::fromLatin1(names::kPropertiesInterface), "Get", {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return plainBusValue(reply.arguments().first());
    }
    QVariant player(const char* name) { return get(kPlayer, QString::fromLatin1(name)); }
    QVariantMap metadata() { return player("Metadata").toMap(); }
    qlonglong position() { return player("Position").toLongLong(); }
    QString trackId() { return metadata().value("mpris:trackid").value<QDBusObjectPath>().path(); }

    // Whether the announcements since `from` include name = value.
    bool announced(int from, const QString& name, const QVariant& value) const
    {
        for (int i = from; i < changes_.size(); ++i)
            if (changes_[i].first == name && changes_[i].second == value)
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // A tone long enough to pause and seek in, with a title tag.
        titled_ = dir_.filePath("tono titulado.wav");
        QProcess make;
        make.start("gst-launch-1.0", {"-q", "audiotestsrc", "num-buffers=" + QString::number(kTitledSeconds * 10),
                                       "samplesperbuffer=4410", "freq=440", "!", "audio/x-raw,rate=44100,channels=2",
                                       "!", "taginject", kTitleTag, "!", "wavenc",
                                       "!", "filesink", "location=" + titled_});
        QVERIFY(make.waitForFinished(30000));
        QCOMPARE(make.exitCode(), 0);

        window_ = startWindow();
        links_ = std::make_unique<DesktopLinks>(*window_);
        QVERIFY2(links_->Mpris(), "the player did not get its name on the session bus");
        client_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "cliente de prueba");
        QVERIFY(client_.isConnected());
        QVERIFY(client_.connect(kService, kPath, QString::fromLatin1(names::kPropertiesInterface),
                                "PropertiesChanged", this,
                                SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(client_.connect(kService, kPath, kPlayer, "Seeked", this, SLOT(seeked(qlonglong))));
    }

    void cleanupTestCase()
    {
        links_.reset();
        window_.reset();
    }

    void theApplication()
    {
        QCOMPARE(get(kRoot, "Identity").toString(), QStringLiteral("Velmoraz - Sonarium"));
        QCOMPARE(get(kRoot, "DesktopEntry").toString(), QStringLiteral("org.sonarium.Sonarium"));
        QCOMPARE(get(kRoot, "SupportedUriSchemes").toStringList(), (QStringList{"file", "cdda"}));
        QStringList types;
        for (const char* t : names::kMimeTypes)
            types << t;
        QCOMPARE(get(kRoot, "SupportedMimeTypes").toStringList(), types);
        QCOMPARE(get(kRoot, "CanQuit").toBool(), true);
        QCOMPARE(get(kRoot, "CanRaise").toBool(), true);
        QCOMPARE(get(kRoot, "HasTrackList").toBool(), false);
    }

    void nothingOpen()
    {
        QCOMPARE(player("PlaybackStatus").toString(), QStringLiteral("Stopped"));
        for (const char* can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"})
            QVERIFY2(!player(can).toBool(), can);
        QCOMPARE(trackId(), QString::fromLatin1(names::kNoTrack));
        // The Play button is disabled: the call does nothing.
        MessageBoxWatch boxes;
        act("Play");
        QTest::qWait(100);
        QVERIFY(!window_->EventoPosicion->isActive());
        QCOMPARE(boxes.seen().size(), 0);
        QCOMPARE(player("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    }

    void playPauseSeekStop()
    {
        MessageBoxWatch boxes;
        int mark = changes_.size();
        QVERIFY(openFromMenu(*window_, titled_));
        QTRY_VERIFY_WITH_TIMEOUT(announced(mark, "CanPlay", true), 5000);
        // The title tag comes with the opened file's metadata, as the open
        // read it.
        QCOMPARE(metadata().value("xesam:title").toString(), kTitled);
        QTRY_VERIFY([&] {
            for (int i = mark; i < changes_.size(); ++i)
                if (changes_[i].first == "Metadata" && changes_[i].second.toMap().value("xesam:title") == kTitled)
                    return true;
            return false;
        }());
        const QVariantMap meta = metadata();
        QCOMPARE(meta.value("xesam:url").toString(), QUrl::fromLocalFile(titled_).toString(QUrl::FullyEncoded));
        QVERIFY(qAbs(meta.value("mpris:length").toLongLong() - kTitledSeconds * 1000000LL) <= 50000);
        for (const char* can : {"CanPlay", "CanGoNext", "CanGoPrevious", "CanSeek"})
            QVERIFY2(player(can).toBool(), can);
        QVERIFY(!player("CanPause").toBool());

        // Play as a media key does: the tone is heard, and the position
        // timer runs as after a click on Play.
        SoundCapture capture;
        QVERIFY(capture.start());
        mark = changes_.size();
        act("PlayPause");
        QTRY_VERIFY_WITH_TIMEOUT(announced(mark, "PlaybackStatus", "Playing"), 5000);
        QVERIFY(announced(mark, "CanPause", true));
        QVERIFY(announced(mark, "CanPlay", false));
        QVERIFY(window_->EventoPosicion->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(position() > 2500000, 10000);
        const std::vector<std::int16_t> heard = capture.stop();
        QVERIFY2(rms(heard) > 500, "nothing was heard");
        const double hz = dominantFrequency(heard.data(), heard.size(), 1, SoundCapture::kRate);
        QVERIFY2(qAbs(hz - kToneHz) < 5, qPrintable(QString::number(hz)));
        QVERIFY(window_->Posicion->Position() >= 2);  // the timer moved the bar

        // While playing, nothing is announced: no polling.
        mark = changes_.size();
        QTest::qWait(700);
        QCOMPARE(changes_.size(), mark);

        act("Pause");
        QTRY_VERIFY_WITH_TIMEOUT(announced(mark, "PlaybackStatus", "Paused"), 5000);
        QVERIFY(!window_->EventoPosicion->isActive());
        const qlonglong pausedAt = position();
        // The bar's Pause resumes a paused device; the desktop's does not.
        act("Pause");
        QTest::qWait(300);
        QCOMPARE(player("PlaybackStatus").toString(), QStringLiteral("Paused"));
        QVERIFY(qAbs(position() - pausedAt) < 50000);

        // Seeking moves the device and says where it went.
        const int seeksBefore = seeks_.size();
        act("SetPosition", {QVariant::fromValue(QDBusObjectPath(trackId())), qlonglong(1000000)});
        QTRY_COMPARE(seeks_.size(), seeksBefore + 1);
        QVERIFY(qAbs(seeks_.last() - 1000000) < 50000);
        QVERIFY(qAbs(position() - 1000000) < 50000);
        QCOMPARE(window_->Posicion->Position(), 1);
        act("Seek", {qlonglong(2000000)});
        QTRY_COMPARE(seeks_.size(), seeksBefore + 2);
        QVERIFY(qAbs(position() - 3000000) < 50000);
        QCOMPARE(window_->Posicion->Position(), 3);
        act("Seek", {qlonglong(-10000000)});
        QTRY_COMPARE(seeks_.size(), seeksBefore + 3);
        QVERIFY(position() < 50000);
        // Another track's id, or a place past the end: nothing moves.
        act("SetPosition", {QVariant::fromValue(QDBusObjectPath("/net/velmoraz/sonarium/pista/999")),
                            qlonglong(2000000)});
        act("SetPosition", {QVariant::fromValue(QDBusObjectPath(trackId())), qlonglong(60000000)});
        QTest::qWait(200);
        QCOMPARE(seeks_.size(), seeksBefore + 3);
        QVERIFY(position() < 50000);

        mark = changes_.size();
        act("Play");
        QTRY_VERIFY_WITH_TIMEOUT(announced(mark, "PlaybackStatus", "Playing"), 5000);
        QVERIFY(window_->EventoPosicion->isActive());
        mark = changes_.size();
        act("Stop");
        QTRY_VERIFY_WITH_TIMEOUT(announced(mark, "PlaybackStatus", "Stopped"), 5000);
        QVERIFY(announced(mark, "CanPause", false));
        QVERIFY(!window_->EventoPosicion->isActive());
        // Stop is disabled now: a second one does nothing at all.
        mark = changes_.size();
        act("Stop");
        QTest::qWait(200);
        QCOMPARE(changes_.size(), mark);

        // Played to its end: the end is announced.
        act("SetPosition", {QVariant::fromValue(QDBusObjectPath(trackId())), qlonglong(5000000)});
        QTRY_VERIFY(qAbs(position() - 5000000) < 50000);
        mark = changes_.size();
        act("Play");
        QTRY_VERIFY_WITH_TIMEOUT(announced(mark, "PlaybackStatus", "Playing"), 5000);
        mark = changes_.size();
        QTRY_VERIFY_WITH_TIMEOUT(announced(mark, "PlaybackStatus", "Stopped"), 10000);
        QVERIFY(!window_->EventoPosicion->isActive());
        QCOMPARE(boxes.seen().size(), 0);
    }

    // Next and Previous are the bar's buttons: they seek to the end or the
    // start and stop the position timer, as their clicks do.
    void nextAndPreviousAreTheBarButtons()
    {
        QVERIFY(openFromMenu(*window_, titled_));
        QTRY_VERIFY_WITH_TIMEOUT(player("CanPlay").toBool(), 5000);
        act("Play");
        QTRY_VERIFY_WITH_TIMEOUT(position() > 1000000, 5000);
        QVERIFY(window_->EventoPosicion->isActive());
        int mark = changes_.size();
        act("Previous");
        QTRY_VERIFY_WITH_TIMEOUT(announced(mark, "CanPlay", true), 5000);
        QVERIFY(position() < 1000000);
        QVERIFY(!window_->EventoPosicion->isActive());

        mark = changes_.size();
        act("Next");
        QTRY_VERIFY_WITH_TIMEOUT(player("PlaybackStatus").toString() == "Stopped", 5000);
        QVERIFY(qAbs(position() - kTitledSeconds * 1000000LL) < 50000);

        // A seek past the end goes where Next goes.
        act("Previous");
        QTRY_VERIFY(position() < 50000);
        act("Play");
        QTRY_VERIFY_WITH_TIMEOUT(player("PlaybackStatus").toString() == "Playing", 5000);
        const int seeks = seeks_.size();
        act("Seek", {qlonglong(60000000)});
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(position() - kTitledSeconds * 1000000LL) < 50000, 5000);
        QCOMPARE(seeks_.size(), seeks);
        QVERIFY(!window_->EventoPosicion->isActive());
    }

    // With the controls hidden ("Controles"), as while watching a video,
    // the media keys still reach the bar's buttons.
    void hiddenControlsStillAnswer()
    {
        QVERIFY(openFromMenu(*window_, mediaPath(kToneMp3.name)));
        QVERIFY(window_->ActVerControles->Execute());
        QTRY_VERIFY(!window_->Control->isVisible());
        act("PlayPause");
        QTRY_VERIFY_WITH_TIMEOUT(player("PlaybackStatus").toString() == "Playing", 5000);
        QVERIFY(window_->EventoPosicion->isActive());
        act("Stop");
        QTRY_VERIFY_WITH_TIMEOUT(player("PlaybackStatus").toString() == "Stopped", 5000);
        QVERIFY(window_->ActVerControles->Execute());
        QTRY_VERIFY(window_->Control->isVisible());
    }

    // Open and Play sent back to back, the second before the first has
    // been carried out: the file plays and the bar follows it, as when the
    // user opens and then clicks Play.
    void openAndPlayBackToBack()
    {
        QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kPlayer, "OpenUri");
        open.setArguments({QUrl::fromLocalFile(titled_).toString()});
        const QDBusPendingCall opened = client_.asyncCall(open);
        const QDBusPendingCall played = client_.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kPlayer, "Play"));
        QTRY_VERIFY_WITH_TIMEOUT(opened.isFinished() && played.isFinished(), 5000);
        QVERIFY(!opened.isError() && !played.isError());
        QTRY_VERIFY_WITH_TIMEOUT(player("PlaybackStatus").toString() == "Playing", 5000);
        QTRY_VERIFY_WITH_TIMEOUT(position() > 2000000, 10000);
        QVERIFY(window_->EventoPosicion->isActive());
        QTRY_VERIFY(window_->Posicion->Position() >= 2);
        act("Stop");
        QTRY_VERIFY_WITH_TIMEOUT(player("PlaybackStatus").toString() == "Stopped", 5000);
    }

    void openingAnnouncesTheNewMedium()
    {
        const QString before = trackId();
        int mark = changes_.size();
        act("OpenUri", {QStringLiteral("cdda://sr0")});
        QTRY_VERIFY_WITH_TIMEOUT(trackId() != before, 10000);
        QCOMPARE(window_->BE->PanelText(1), QStringLiteral("3 canciones"));
        QVariantMap meta = metadata();
        QCOMPARE(meta.value("xesam:title").toString(), QStringLiteral("CD audio"));
        QTRY_VERIFY(announced(mark, "Metadata", meta));

        // The same file twice is two media: a new track each time.
        const QString wave = mediaPath(kToneStereo16.name);
        QStringList ids;
        for (int i = 0; i < 2; ++i) {
            mark = changes_.size();
            act("OpenUri", {QUrl::fromLocalFile(wave).toString()});
            QTRY_VERIFY_WITH_TIMEOUT(window_->windowTitle() == wave && trackId() != (ids.isEmpty() ? before : ids.last()),
                                     10000);
            ids << trackId();
            QTRY_VERIFY(announced(mark, "Metadata", metadata()));
            QCOMPARE(metadata().value("xesam:title").toString(), QStringLiteral("tone_stereo16.wav"));
        }
        QVERIFY(ids[0] != ids[1]);

        // A file that cannot be opened: the window's message box, and no
        // track left.
        MessageBoxWatch boxes;
        mark = changes_.size();
        act("OpenUri", {QUrl::fromLocalFile(dir_.filePath("no existe.wav")).toString()});
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, 10000);
        QTRY_VERIFY(announced(mark, "CanPlay", false));
        QCOMPARE(trackId(), QString::fromLatin1(names::kNoTrack));
    }

    void raiseAndQuit()
    {
        window_->showMinimized();
        QTRY_VERIFY(window_->isMinimized());
        QCOMPARE(call(kRoot, "Raise").type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(!window_->isMinimized() && window_->isActiveWindow(), 5000);

        QVERIFY(openFromMenu(*window_, mediaPath(kToneMp3.name)));
        act("Play");
        QTRY_COMPARE(window_->Control->Mode(), mpPlaying);
        QApplication::setQuitOnLastWindowClosed(false);
        const QDBusMessage reply = call(kRoot, "Quit");
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // "Salir": the device closed, the window closed.
        QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), 5000);
        QVERIFY(!window_->Control->IsOpen());
    }

private:
    QTemporaryDir dir_;
    QString titled_;
    std::unique_ptr<sonarium::ui::TfrmPrincipal> window_;
    std::unique_ptr<DesktopLinks> links_;
    QDBusConnection client_{QString()};
    QList<QPair<QString, QVariant>> changes_;
    QList<qlonglong> seeks_;
};

SONARIUM_PROGRAM_TEST_MAIN(MprisTest)
#include "test_mpris.moc"
