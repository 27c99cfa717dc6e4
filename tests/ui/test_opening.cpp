// Opening media through the window as a user does, through the open-file
// dialog and the CD command: caption, panel texts, the position bar's
// range, the video panel and the window's size, open failures, a cancelled
// dialog, a second file over a playing one, the transport bar, the length
// text of long media, and an error no handler catches.

#include "application.h"
#include "device_error.h"
#include "message_box_watch.h"
#include "program_test_main.h"
#include "screen.h"
#include "silent_wave.h"
#include "test_media.h"
#include "window_driver.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::vcl;
using namespace sonarium::test;
using sonarium::media::ErrorCode;
using sonarium::media::errorText;
using sonarium::ui::TfrmPrincipal;

namespace {

const QString kTitle = QStringLiteral("Velmoraz - Sonarium");

// Runs an open command and answers its dialog with path (empty: cancel).
bool openThrough(TfrmPrincipal* w, const QString& command, const QString& path)
{
    DialogAnswer answer(path);
    TAction* action = command == "Sonido" ? w->ActSonido : command == "MIDI" ? w->ActMIDI : w->ActAbrir;
    // Chosen from the main menu, as a user does.
    for (QAction* entry : w->mnuMenu->actions())
        for (QAction* sub : entry->menu()->actions())
            if (auto* item = qobject_cast<TMenuItem*>(sub); item && item->Action() == action) {
                item->trigger();
                return answer.answered();
            }
    return false;
}

void click(TfrmPrincipal* w, TMPBtnType button)
{
    // A user's click comes after what the window has queued already (the
    // device's notifications of the open).
    QTest::qWait(50);
    QAbstractButton* b = w->Control->Bar()->Button(button);
    QVERIFY2(b->isEnabled(), qPrintable(TransportBar::ButtonName(button) + " está deshabilitado"));
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

class OpeningTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir temp_;

    // A copy of a generated file under another name.
    QString copyAs(const char* source, const QString& name)
    {
        const QString to = temp_.filePath(name);
        QFile::remove(to);
        if (!QFile::copy(mediaPath(source), to))
            qWarning("could not copy %s", source);
        return to;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(temp_.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return f.fileName();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp_.isValid());
        useTestCdImage();
    }

    void openingAFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("barMax");
        QTest::addColumn<bool>("video");
        QTest::newRow("wave through Sonido") << "Sonido" << mediaPath(kToneStereo16.name) << "0:0:2" << 2 << false;
        QTest::newRow("short wave through Abrir") << "Abrir" << mediaPath(kToneMono8.name) << "0:0:1" << 1 << false;
        QTest::newRow("mp3 through Sonido") << "Sonido" << mediaPath(kToneMp3.name) << "0:0:3" << 3 << false;
        QTest::newRow("midi through MIDI") << "MIDI" << mediaPath(kMelodyMid.name) << "0:0:2" << 2 << false;
        QTest::newRow("avi through Abrir") << "Abrir" << mediaPath(kClipAvi.name) << "0:0:2" << 2 << true;
        QTest::newRow("mpg through Abrir") << "Abrir" << mediaPath(kClipMpg.name) << "0:0:2" << 2 << true;
        QTest::newRow("mov through Abrir") << "Abrir" << mediaPath(kClipMov.name) << "0:0:2" << 2 << true;
        QTest::newRow("upper-case AVI") << "Abrir" << copyAs(kClipAvi.name, "PELI.AVI") << "0:0:2" << 2 << true;
        QTest::newRow("mpeg is no video extension")
            << "Abrir" << copyAs(kClipMpg.name, "clip.mpeg") << "0:0:2" << 2 << false;
        QTest::newRow("no extension, dotted folder")
            << "Abrir"
            << [this] {
                   QDir(temp_.path()).mkpath("mis.videos");
                   return copyAs(kClipAvi.name, "mis.videos/clip");
               }()
            << "0:0:2" << 2 << false;
    }

    void openingAFile()
    {
        QFETCH(QString, command);
        QFETCH(QString, path);
        QFETCH(QString, length);
        QFETCH(int, barMax);
        QFETCH(bool, video);
        MessageBoxWatch boxes;
        auto w = startWindow();
        const QSize sizeBefore = w->frameGeometry().size();
        // As after a recording.
        w->ActGuardarCambios->SetEnabled(true);
        QVERIFY(openThrough(w.get(), command, path));
        QCOMPARE(boxes.seen().size(), 0);
        QVERIFY(w->Control->IsOpen());
        QCOMPARE(w->Control->FileName(), path);
        QCOMPARE(w->Control->DeviceType(), dtAutoSelect);
        QCOMPARE(w->windowTitle(), path);
        QVERIFY(!w->ActGuardarCambios->Enabled());
        QCOMPARE(w->Posicion->Min(), 0);
        QCOMPARE(w->Posicion->Max(), barMax);
        QCOMPARE(w->Posicion->Position(), 0);
        QCOMPARE(w->BE->PanelText(1), length);
        QVERIFY(w->BE->PanelText(2).isEmpty());
        QVERIFY(w->Control->EnabledButtons().Contains(btPlay));
        if (video) {
            QCOMPARE(w->Control->Display(), static_cast<QWidget*>(w->Pantalla));
            QVERIFY(w->Pantalla->isVisible());
            QCOMPARE(w->ClientLayout->align(w->Pantalla), sonarium::vcl::alClient);
            QTRY_COMPARE(w->Width(), ScreenWidth());
            QTRY_COMPARE(w->Height(), ScreenHeight());
            // The panel fills what the tool bar band and the controls leave.
            QTRY_COMPARE(w->Pantalla->geometry(),
                         QRect(0, 26, w->Client->width(), w->Client->height() - 26 - 62));
            QCOMPARE(w->PB->geometry().bottom(), w->Client->height() - 1);
        } else {
            QTest::qWait(100);
            QCOMPARE(w->frameGeometry().size(), sizeBefore);
        }
    }

    // A video sizes the window to the screen; the window stays wholly on the
    // screen, also once full screen has come and gone, when the window
    // manager no longer moves it by itself.
    void videoWindowStaysOnTheScreen()
    {
        auto w = startWindow();
        const QRect before = w->frameGeometry();
        w->ActPantallaCompleta->Execute();
        QTRY_VERIFY(w->isFullScreen());
        w->ActPantallaCompleta->Execute();
        QTRY_VERIFY(!w->isFullScreen());
        QTRY_COMPARE(w->frameGeometry(), before);
        QVERIFY(openThrough(w.get(), "Abrir", mediaPath(kClipAvi.name)));
        QTRY_COMPARE(w->Width(), ScreenWidth());
        const QRect screen = w->screen()->geometry();
        QTRY_VERIFY2(screen.contains(w->frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(w->frameGeometry().x())
                                    .arg(w->frameGeometry().y())
                                    .arg(w->frameGeometry().width())
                                    .arg(w->frameGeometry().height())));
    }

    // The video drawn in the panel, resized to the screen: looked at on screen.
    void videoShowsInThePanel()
    {
        auto w = startWindow();
        QVERIFY(openThrough(w.get(), "Abrir", mediaPath(kClipAvi.name)));
        QTRY_COMPARE(w->Width(), ScreenWidth());
        click(w.get(), btPlay);
        const QColor colour(kVideoColour.r, kVideoColour.g, kVideoColour.b);
        QTRY_VERIFY_WITH_TIMEOUT(panelShows(w->Pantalla, colour, 24), 3000);
        if (!qEnvironmentVariableIsEmpty("SONARIUM_SCREENSHOTS"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                qEnvironmentVariable("SONARIUM_SCREENSHOTS") + "/after-video.png");
    }

    // A film opens straight at the size the window gives it once open: its
    // first picture is made once, for the panel grown to the screen.
    void filmsFirstPictureIsMadeOnce()
    {
        auto w = startWindow();
        QVERIFY(openThrough(w.get(), "Abrir", mediaPath(kClipAvi.name)));
        QTRY_COMPARE(w->Width(), ScreenWidth());
        const QColor colour(kVideoColour.r, kVideoColour.g, kVideoColour.b);
        QTRY_VERIFY_WITH_TIMEOUT(panelShows(w->Pantalla, colour, 24), 3000);
        quint64 drawn = 0, dropped = 0;
        QVERIFY(w->Control->FrameCounts(drawn, dropped));
        QCOMPARE(drawn, 1u);
    }

    void openingTheCd()
    {
        MessageBoxWatch boxes;
        auto w = startWindow();
        QVERIFY(openThrough(w.get(), "Sonido", mediaPath(kToneStereo16.name)));
        w->ActGuardarCambios->SetEnabled(true);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_F4);
        QCOMPARE(boxes.seen().size(), 0);
        QVERIFY(w->Control->IsOpen());
        QCOMPARE(w->Control->DeviceType(), dtCDAudio);
        QVERIFY(w->Control->FileName().isEmpty());
        QCOMPARE(w->windowTitle(), kTitle);
        QVERIFY(!w->ActGuardarCambios->Enabled());
        // 4 s + 3 s 20 frames + 5 s.
        QCOMPARE(w->Posicion->Max(), 12);
        QCOMPARE(w->BE->PanelText(1), QStringLiteral("3 canciones"));
        QCOMPARE(w->BE->PanelText(2), QStringLiteral("0min."));
    }

    // One message box with the device's text, the caption back to the
    // title, and nothing else undone.
    void openFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("throughDialog");
        QTest::addColumn<QString>("text");
        QByteArray noise(64 * 1024, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + 13) % 251);
        QTest::newRow("random bytes as wave")
            << writeFile("ruido.wav", noise) << true << errorText(ErrorCode::UnknownFormat);
        QTest::newRow("text as avi") << writeFile("notas.avi", "esto no es un vídeo\n") << true
                                     << errorText(ErrorCode::UnknownFormat);
        QTest::newRow("empty file") << writeFile("vacio.wav", {}) << true
                                    << errorText(ErrorCode::FileEmpty) + " (" + temp_.filePath("vacio.wav") + ")";
        // The dialog only offers files that exist; a file can still vanish
        // before it is opened.
        QTest::newRow("missing file") << temp_.filePath("no-existe.wav") << false
                                      << errorText(ErrorCode::FileNotFound) + " (" + temp_.filePath("no-existe.wav") + ")";
    }

    void openFailures()
    {
        QFETCH(QString, path);
        QFETCH(bool, throughDialog);
        QFETCH(QString, text);
        MessageBoxWatch boxes;
        auto w = startWindow();
        QVERIFY(openThrough(w.get(), "Sonido", mediaPath(kToneStereo16.name)));
        QCOMPARE(w->BE->PanelText(1), QStringLiteral("0:0:2"));
        w->ActGuardarCambios->SetEnabled(true);
        if (throughDialog) {
            QVERIFY(openThrough(w.get(), "Abrir", path));
        } else {
            w->Control->SetFileName(path);
            w->Control->SetDeviceType(dtAutoSelect);
            w->AbrirMedio();
        }
        QTRY_COMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen()[0].title, kTitle);
        QCOMPARE(boxes.seen()[0].text, text);
        QCOMPARE(w->windowTitle(), kTitle);
        QVERIFY(!w->Control->IsOpen());
        QVERIFY(!w->ActGuardarCambios->Enabled());
        QCOMPARE(w->BE->PanelText(1), QStringLiteral("0:0:2"));
        QCOMPARE(w->Posicion->Max(), 2);
        QCOMPARE(w->Control->EnabledButtons(), TButtonSet());
        // And only one.
        QTest::qWait(300);
        QCOMPARE(boxes.seen().size(), 1);
        // The program stays usable.
        QVERIFY(openThrough(w.get(), "MIDI", mediaPath(kMelodyMid.name)));
        QCOMPARE(w->windowTitle(), mediaPath(kMelodyMid.name));
        QCOMPARE(boxes.seen().size(), 1);
    }

    void cancelledDialogChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Sonido") << "Sonido";
        QTest::newRow("MIDI") << "MIDI";
        QTest::newRow("Abrir") << "Abrir";
    }

    void cancelledDialogChangesNothing()
    {
        QFETCH(QString, command);
        MessageBoxWatch boxes;
        auto w = startWindow();
        QTest::keyClick(w.get(), Qt::Key_F4);
        QVERIFY(w->Control->IsOpen());
        w->setWindowTitle(QStringLiteral("lo que hubiera"));
        w->ActGuardarCambios->SetEnabled(true);
        const QSize size = w->frameGeometry().size();
        QVERIFY(openThrough(w.get(), command, QString()));
        QVERIFY(w->Control->IsOpen());
        QCOMPARE(w->Control->DeviceType(), dtCDAudio);
        QVERIFY(w->Control->FileName().isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("lo que hubiera"));
        QVERIFY(w->ActGuardarCambios->Enabled());
        QCOMPARE(w->BE->PanelText(1), QStringLiteral("3 canciones"));
        QCOMPARE(w->BE->PanelText(2), QStringLiteral("0min."));
        QCOMPARE(w->Posicion->Max(), 12);
        QCOMPARE(w->frameGeometry().size(), size);
        QCOMPARE(boxes.seen().size(), 0);
    }

    void transportBar()
    {
        MessageBoxWatch boxes;
        auto w = startWindow();
        QVERIFY(openThrough(w.get(), "Sonido", mediaPath(kToneStereo16.name)));
        click(w.get(), btPlay);
        QCOMPARE(w->Control->Mode(), mpPlaying);
        QVERIFY(w->EventoPosicion->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(w->Control->Position() > 200, 10000);
        click(w.get(), btPause);
        QCOMPARE(w->Control->Mode(), mpPaused);
        const std::uint32_t held = w->Control->Position();
        QTest::qWait(300);
        QVERIFY(w->Control->Position() - held < 50);
        click(w.get(), btPause);  // resumes
        QCOMPARE(w->Control->Mode(), mpPlaying);
        click(w.get(), btStop);
        QCOMPARE(w->Control->Mode(), mpStopped);
        QVERIFY(!w->EventoPosicion->isActive());
        // Played to the end: the bar reaches the end, the timer stops.
        click(w.get(), btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(w->Control->Mode() == mpStopped, 5000);
        QTRY_VERIFY(!w->EventoPosicion->isActive());
        QVERIFY(w->Posicion->Position() >= 1);
        QVERIFY(w->Control->EnabledButtons().Contains(btPlay));
        QCOMPARE(boxes.seen().size(), 0);
    }

    // The first file's device is closed before the second opens.
    void secondFileWhileTheFirstPlays()
    {
        MessageBoxWatch boxes;
        auto w = startWindow();
        QVERIFY(openThrough(w.get(), "Sonido", mediaPath(kToneMp3.name)));
        click(w.get(), btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(w->Control->Position() > 300, 10000);
        QVERIFY(openThrough(w.get(), "MIDI", mediaPath(kMelodyMid.name)));
        QCOMPARE(w->windowTitle(), mediaPath(kMelodyMid.name));
        QCOMPARE(w->BE->PanelText(1), QStringLiteral("0:0:2"));
        QCOMPARE(w->Control->Mode(), mpStopped);
        QVERIFY(w->Control->EnabledButtons().Contains(btPlay));
        // The first device's end reached the window and stopped the timer.
        QTRY_VERIFY(!w->EventoPosicion->isActive());
        QTest::qWait(200);
        QCOMPARE(w->Control->Mode(), mpStopped);
        QCOMPARE(boxes.seen().size(), 0);
    }

    // A recording enables saving; the next open disables it again.
    void openingAfterARecording()
    {
        MessageBoxWatch boxes;
        auto w = startWindow();
        const QString copy = copyAs(kToneStereo16.name, "grabacion.wav");
        QVERIFY(openThrough(w.get(), "Sonido", copy));
        QVERIFY(w->Control->CanRecord());
        click(w.get(), btRecord);
        QVERIFY(w->ActGuardarCambios->Enabled());
        QTest::qWait(300);
        click(w.get(), btStop);
        QVERIFY(w->ActGuardarCambios->Enabled());
        QVERIFY(openThrough(w.get(), "Sonido", mediaPath(kToneStereo16.name)));
        QVERIFY(!w->ActGuardarCambios->Enabled());
        QCOMPARE(boxes.seen().size(), 0);
    }

    // On the CD there is no file to save to: "Guardar cambios" does nothing
    // and says nothing, even right after a refused recording left its
    // error behind.
    void savingWithoutAFile()
    {
        MessageBoxWatch boxes;
        auto w = startWindow();
        QTest::keyClick(w.get(), Qt::Key_F4);
        QVERIFY(w->Control->IsOpen());
        QVERIFY(w->Control->FileName().isEmpty());
        click(w.get(), btPlay);
        click(w.get(), btStop);
        // Record is offered after Stop even on a device that cannot record.
        click(w.get(), btRecord);
        QTRY_COMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().front().text, errorText(ErrorCode::CannotRecord));
        QVERIFY(w->Control->Error() != 0);
        QVERIFY(w->ActGuardarCambios->Enabled());
        boxes.clear();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
        QTest::qWait(300);
        QCOMPARE(boxes.seen().size(), 0);
        // The same from the menu entry.
        for (QAction* entry : w->mnuMenu->actions()[0]->menu()->actions())
            if (auto* item = qobject_cast<TMenuItem*>(entry); item && item->Action() == w->ActGuardarCambios)
                item->trigger();
        QTest::qWait(300);
        QCOMPARE(boxes.seen().size(), 0);
        QVERIFY(w->Control->IsOpen());
        QCOMPARE(w->windowTitle(), kTitle);
    }

    // Panel 1 shows the true length however long the medium is.
    void lengthOfLongMedia_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 min 5 s") << 3 * 60 + 5 << "0:3:5";
        QTest::newRow("1 h 2 min 5 s") << 3600 + 2 * 60 + 5 << "1:2:5";
    }

    void lengthOfLongMedia()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        const QString path = temp_.filePath(QStringLiteral("silencio-%1.wav").arg(seconds));
        QVERIFY(writeSilentWave(path, seconds));
        MessageBoxWatch boxes;
        auto w = startWindow();
        QVERIFY(openThrough(w.get(), "Sonido", path));
        QCOMPARE(boxes.seen().size(), 0);
        QCOMPARE(w->BE->PanelText(1), text);
        QCOMPARE(w->Posicion->Max(), seconds);
        QFile::remove(path);
    }

    // An error no handler catches goes to the default error report, and the
    // program goes on: moving the position bar after a failed open.
    void uncaughtErrorIsReported()
    {
        MessageBoxWatch boxes;
        auto w = startWindow();
        QVERIFY(openThrough(w.get(), "Sonido", mediaPath(kToneStereo16.name)));
        click(w.get(), btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(w->Posicion->Position() >= 1, 4000);
        QVERIFY(w->Posicion->isEnabled());
        QVERIFY(openThrough(w.get(), "Abrir", writeFile("roto.wav", "RIFF roto")));
        QTRY_COMPARE(boxes.seen().size(), 1);
        QVERIFY(!w->Control->IsOpen());
        QTRY_VERIFY(!w->EventoPosicion->isActive());
        w->Posicion->setFocus();
        QTest::keyClick(w->Posicion, Qt::Key_Left);
        QTRY_COMPARE(boxes.seen().size(), 2);
        QCOMPARE(boxes.seen()[1].title, kTitle);
        QCOMPARE(boxes.seen()[1].text, QStringLiteral("No hay dispositivos MCI abiertos"));
        QVERIFY(w->isVisible());
        QVERIFY(openThrough(w.get(), "MIDI", mediaPath(kMelodyMid.name)));
        QVERIFY(w->Control->IsOpen());
        QCOMPARE(boxes.seen().size(), 2);
    }
};

SONARIUM_PROGRAM_TEST_MAIN(OpeningTest)

#include "test_opening.moc"
