// The position bar following playback, the transport bar's events and
// saving a recording, on the real main window in the test desktop.

#include "application.h"
#include "program_test_main.h"
#include "frm_principal.h"
#include "message_box_watch.h"
#include "file_bytes.h"
#include "test_media.h"
#include "test_tone.h"
#include "window_driver.h"

#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <gst/gst.h>

using namespace sonarium::ui;
using namespace sonarium::vcl;
using namespace sonarium::test;

namespace {

constexpr int kToneSeconds = 6;
constexpr int kRecordedHz = 1000;

// A sine of some seconds, 44.1 kHz mono 16-bit, written directly.
void writeSine(const QString& path, int seconds, double hz)
{
    const int rate = 44100, frames = rate * seconds;
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * hz * i / rate)), pcm.data() + 2 * i);
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray fmt = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(16) + fmt + "data" + le32(pcm.size()) + pcm;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("RIFF" + le32(body.size()) + body);
}


}  // namespace

class PositionTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString tone_;
    std::unique_ptr<TfrmPrincipal> form_;

    TfrmPrincipal* f() { return form_.get(); }

    void open(const QString& path)
    {
        f()->Control->SetFileName(path);
        f()->Control->SetDeviceType(dtAutoSelect);
        f()->AbrirMedio();
        QCOMPARE(f()->windowTitle(), path);
        // The time-format requests of opening end with their notifications,
        // as they would before any click of the user's.
        QTest::qWait(100);
    }
    void click(TMPBtnType button)
    {
        TransportButton* b = f()->Control->Bar()->Button(button);
        QVERIFY2(b->isEnabled(), qPrintable(TransportBar::ButtonName(button)));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Entries of a command in a menu tree.
    static QList<QAction*> entriesOf(QWidget* menu, TAction* command)
    {
        QList<QAction*> found;
        for (QAction* a : menu->actions()) {
            if (auto* item = qobject_cast<TMenuItem*>(a); item && item->Action() == command)
                found << a;
            if (a->menu())
                found << entriesOf(a->menu(), command);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        tone_ = dir_.filePath(QStringLiteral("tono seis segundos.wav"));
        writeSine(tone_, kToneSeconds, 440);
    }

    void init()
    {
        form_ = std::make_unique<TfrmPrincipal>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup()
    {
        if (form_)
            form_->close();
        form_.reset();
    }

    void barFollowsPlayback()
    {
        open(tone_);
        QCOMPARE(f()->Posicion->Max(), kToneSeconds);
        // Nothing has moved it yet: it stays disabled.
        QVERIFY(!f()->Posicion->isEnabled());
        QVERIFY(!f()->EventoPosicion->isActive());

        click(btPlay);
        QVERIFY(f()->EventoPosicion->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(f()->Posicion->Position() >= 2, 6000);
        QVERIFY(f()->Posicion->isEnabled());
        QCOMPARE(f()->BE->PanelText(2), QStringLiteral("1"));
        const int bar = f()->Posicion->Position();
        const int device = int(f()->Control->Position() / 1000);
        QVERIFY2(std::abs(device - bar) <= 1, qPrintable(QStringLiteral("%1 %2").arg(bar).arg(device)));

        // Pause stops the updates, Play resumes them.
        click(btPause);
        QVERIFY(!f()->EventoPosicion->isActive());
        const int paused = f()->Posicion->Position();
        QTest::qWait(1200);
        QCOMPARE(f()->Posicion->Position(), paused);
        click(btPlay);
        QVERIFY(f()->EventoPosicion->isActive());

        // The end of playback stops them; the bar keeps its last value.
        QTRY_VERIFY_WITH_TIMEOUT(!f()->EventoPosicion->isActive(), 10000);
        const int last = f()->Posicion->Position();
        QVERIFY2(last >= kToneSeconds - 1, qPrintable(QString::number(last)));
        QTest::qWait(300);
        QCOMPARE(f()->Posicion->Position(), last);
    }

    // The timer sleeps between the seconds the bar shows: each one still
    // comes in turn, none before the device has reached it.
    void barShowsEachSecondInTurn()
    {
        open(tone_);
        QList<int> shown;
        QList<int> deviceSeconds;
        connect(f()->Posicion, &QScrollBar::valueChanged, f(), [&](int value) {
            shown << value;
            deviceSeconds << int(f()->Control->Position() / 1000);
        });
        click(btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(!f()->EventoPosicion->isActive(), 12000);
        QVERIFY2(shown.size() >= kToneSeconds - 1, qPrintable(QString::number(shown.size())));
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i], i + 1);
            QVERIFY2(deviceSeconds[i] >= shown[i],
                     qPrintable(QStringLiteral("showed %1 s with the device at %2 s").arg(shown[i]).arg(deviceSeconds[i])));
        }
    }

    // A tick that fails, nothing being open, is reported through the
    // default error report one message at a time: the next tick comes only
    // once the message is gone, never inside its loop. Each message is
    // left open a while, as a user reads it, longer than the ticks' pace.
    void aFailingTickReportsOneAtATime()
    {
        bool doDefault = true;
        f()->ControlClick(btPlay, doDefault);
        QVERIFY(f()->EventoPosicion->isActive());
        const int base = QThread::currentThread()->loopLevel();
        int deepest = base;
        QStringList texts;
        QElapsedTimer sinceShown;
        QTimer reader;
        connect(&reader, &QTimer::timeout, f(), [&] {
            deepest = std::max(deepest, QThread::currentThread()->loopLevel());
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                if (!box->property("read").toBool()) {
                    box->setProperty("read", true);
                    sinceShown.start();
                } else if (sinceShown.elapsed() >= 60) {
                    texts << box->text();
                    box->accept();
                }
            }
        });
        reader.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(texts.size() >= 4, 10000);
        f()->EventoPosicion->stop();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 5000);
        reader.stop();
        for (const QString& text : texts)
            QCOMPARE(text, QStringLiteral("No hay dispositivos MCI abiertos"));
        QVERIFY2(deepest <= base + 1, qPrintable(QStringLiteral("%1 loops deep").arg(deepest - base)));
    }

    void otherButtonsStopTheUpdates_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("stop") << int(btStop);
        QTest::newRow("next") << int(btNext);
        QTest::newRow("prev") << int(btPrev);
    }
    void otherButtonsStopTheUpdates()
    {
        QFETCH(int, button);
        open(tone_);
        click(btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(f()->Posicion->Position() >= 1, 6000);
        click(TMPBtnType(button));
        QVERIFY(!f()->EventoPosicion->isActive());
        const int held = f()->Posicion->Position();
        QTest::qWait(1200);
        QCOMPARE(f()->Posicion->Position(), held);
    }

    // Every move the user makes seeks, also right after a tick that left
    // the bar where it was.
    void userMovesSeekAtOnce()
    {
        open(tone_);
        click(btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(f()->Posicion->Position() >= 1, 6000);
        for (int move = 0; move < 3; ++move) {
            // Let a few ticks pass that find the same second.
            QTest::qWait(30);
            const int target = f()->Posicion->Position() + 1;
            if (target > kToneSeconds - 1)
                break;
            f()->Posicion->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCOMPARE(f()->Posicion->Position(), target);
            // The position moved: the timer looks at once, not at the second
            // it was waiting for.
            QVERIFY(f()->EventoPosicion->isActive());
            QCOMPARE(f()->EventoPosicion->remainingTime(), 0);
            const int device = int(f()->Control->Position());
            QVERIFY2(device >= target * 1000 && device < target * 1000 + 400,
                     qPrintable(QStringLiteral("moved to %1 s, device at %2 ms").arg(target).arg(device)));
        }
        click(btStop);
    }

    // While the user holds the thumb the timer leaves the bar alone.
    void heldThumbStaysPut()
    {
        open(tone_);
        click(btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(f()->Posicion->Position() >= 1, 6000);
        f()->Posicion->setSliderDown(true);
        const int held = f()->Posicion->Position();
        QTest::qWait(2200);
        QCOMPARE(f()->Posicion->Position(), held);
        f()->Posicion->setSliderDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(f()->Posicion->Position() != held, 10000);
        click(btStop);
    }

    // A thumb held across a second and let go where it was: nothing is
    // sought, and the timer looks at once, so that the bar shows where the
    // device played on to, not where it was held.
    void releasedThumbShowsThePositionAtOnce()
    {
        open(tone_);
        click(btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(f()->Posicion->Position() >= 1, 6000);
        f()->Posicion->setSliderDown(true);
        const int held = f()->Posicion->Position();
        // Once a look has found the next second, the one after it is a
        // second away.
        bool looked = false;
        auto tick = connect(f()->EventoPosicion, &QTimer::timeout, this, [&] {
            if (int(f()->Control->Position() / 1000) > held)
                looked = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(looked, 3000);
        disconnect(tick);
        QVERIFY(f()->EventoPosicion->remainingTime() > 100);
        f()->Posicion->setSliderDown(false);
        QVERIFY(f()->EventoPosicion->isActive());
        QCOMPARE(f()->EventoPosicion->remainingTime(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(f()->Posicion->Position(), int(f()->Control->Position() / 1000));
        QVERIFY(f()->Posicion->Position() > held);
        click(btStop);
    }

    // A thumb dragged over a film asks for a seek at every value it takes:
    // the position read right after each move is where the thumb went, and
    // the device ends where the thumb was let go.
    void dragFollowsTheThumb()
    {
        const QString film = dir_.filePath(QStringLiteral("película seis segundos.mov"));
        QProcess make;
        make.start(QStringLiteral("gst-launch-1.0"),
                   {"-q", "videotestsrc", "num-buffers=150", "!", "video/x-raw,width=320,height=240,framerate=25/1",
                    "!", "x264enc", "speed-preset=ultrafast", "!", "h264parse", "!", "qtmux", "!", "filesink",
                    "location=" + film});
        QVERIFY(make.waitForFinished(60000));
        QCOMPARE(make.exitCode(), 0);
        open(film);
        click(btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(f()->Posicion->Position() >= 1, 6000);
        f()->Posicion->setSliderDown(true);
        for (int to : {3, 4, 5, 2, 1, 4, 3, 2, 3}) {
            f()->Posicion->setSliderPosition(to);
            QCOMPARE(f()->Posicion->Position(), to);
            QCOMPARE(int(f()->Control->Position()), to * 1000);
            QTest::qWait(15);
        }
        f()->Posicion->setSliderDown(false);
        QCOMPARE(int(f()->Control->Position()), 3000);
        // Pause waits for the seeks still on their way.
        click(btPause);
        const int at = int(f()->Control->Position());
        QVERIFY2(at >= 3000 && at < 3500, qPrintable(QString::number(at)));
        click(btStop);
    }

    // Playback started by "Vídeo..." leaves the bar alone, also when the
    // bar was following a sound playing until then.
    void videoCommandDoesNotStartTheTimer()
    {
        open(mediaPath(kToneStereo16.name));
        click(btPlay);
        QVERIFY(f()->EventoPosicion->isActive());
        const QString clip = mediaPath(kClipAvi.name);
        DialogAnswer answer(clip);
        f()->ActVideo->Execute();
        QVERIFY(answer.answered());
        QCOMPARE(f()->windowTitle(), clip);
        QCOMPARE(f()->Control->Mode(), mpPlaying);
        QTest::qWait(1500);
        QVERIFY(!f()->EventoPosicion->isActive());
        QCOMPARE(f()->Posicion->Position(), 0);
        QVERIFY(!f()->Posicion->isEnabled());
    }

    void recordingEnablesSaveEverywhere()
    {
        const QString path = dir_.filePath(QStringLiteral("guardar.wav"));
        QFile::remove(path);
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), path));
        open(path);
        QVERIFY(!f()->ActGuardarCambios->Enabled());
        const auto entries = entriesOf(f()->mnuMenu, f()->ActGuardarCambios) + entriesOf(f()->PopupMenu1, f()->ActGuardarCambios);
        QCOMPARE(entries.size(), 2);
        for (QAction* e : entries)
            QVERIFY(!e->isEnabled());
        TToolButton* tool = nullptr;
        for (auto* b : f()->ToolBar1->findChildren<TToolButton*>())
            if (b->Action() == f()->ActGuardarCambios)
                tool = b;
        QVERIFY(tool && !tool->isEnabled());
        // Before any recording Ctrl+G does nothing.
        const QByteArray original = readAll(path);
        QTest::keyClick(f(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(readAll(path), original);

        click(btRecord);
        QVERIFY(f()->ActGuardarCambios->Enabled());
        for (QAction* e : entries)
            QVERIFY(e->isEnabled());
        QVERIFY(tool->isEnabled());
        click(btStop);
        // Opening again disables it.
        open(path);
        QVERIFY(!f()->ActGuardarCambios->Enabled());
    }

    void recordAndSaveWithCtrlG()
    {
        const QString path = dir_.filePath(QStringLiteral("grabado.wav"));
        QFile::remove(path);
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), path));
        const QByteArray original = readAll(path);
        open(path);
        {
            TestTone tone(kRecordedHz);
            QTest::qWait(1500);  // the monitor runs about a second behind
            f()->Control->SetPosition(1000);
            click(btRecord);
            QTest::qWait(1000);
            click(btStop);
        }
        QCOMPARE(readAll(path), original);  // nothing written before saving
        QTest::keyClick(f(), Qt::Key_G, Qt::ControlModifier);
        auto saved = readWav(path);
        QVERIFY(saved);
        auto before = parseWav(original);
        QCOMPARE(saved->rate, before->rate);
        QCOMPARE(saved->channels, before->channels);
        const int second = before->rate * before->channels * 2;
        const int inserted = saved->pcm.size() - before->pcm.size();
        QVERIFY2(inserted > second / 2, qPrintable(QString::number(inserted)));
        QVERIFY(saved->pcm.left(second) == before->pcm.left(second));
        QVERIFY(saved->pcm.mid(second + inserted) == before->pcm.mid(second));
        WavData middle = *saved;
        middle.pcm = saved->pcm.mid(second + inserted / 8 * 4, second / 4 / 4 * 4);
        const auto samples = middle.toS16();
        const double hz = dominantFrequency(samples.data(), samples.size(), middle.channels, middle.rate);
        QVERIFY2(std::abs(hz - kRecordedHz) < 20, qPrintable(QString::number(hz)));
    }

    // A save that fails says so, and the file stays as it was.
    void failedSaveIsShown()
    {
        const QString folder = dir_.filePath(QStringLiteral("solo-lectura"));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("original.wav"));
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), path));
        const QByteArray original = readAll(path);
        open(path);
        click(btRecord);
        QTest::qWait(500);
        click(btStop);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        MessageBoxWatch watch;
        QTest::keyClick(f(), Qt::Key_G, Qt::ControlModifier);
        QTRY_COMPARE(watch.seen().size(), 1);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(watch.seen().front().title, QStringLiteral("Velmoraz - Sonarium"));
        QVERIFY2(watch.seen().front().text.contains(QStringLiteral("No se han podido guardar los cambios")),
                 qPrintable(watch.seen().front().text));
        QCOMPARE(readAll(path), original);
    }
};

SONARIUM_PROGRAM_TEST_MAIN(PositionTest)

#include "test_position.moc"
