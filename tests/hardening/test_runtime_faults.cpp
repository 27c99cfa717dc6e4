// Faults that happen while the player runs, through its real window: the
// sound server going away and coming back, the open file or CD image cut
// short under it, a disk that fills during a save or a recording, and a
// sound server without any input. Each fault tells the user what happened in
// one Spanish message, loses nothing that was there, leaves the window
// responsive and leaves no pipeline running.

#include "file_bytes.h"
#include "frm_principal.h"
#include "message_box_watch.h"
#include "program_test_main.h"
#include "sound_capture.h"
#include "test_media.h"
#include "thread_count.h"
#include "window_driver.h"

#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace sonarium::ui;
using namespace sonarium::vcl;
using namespace sonarium::test;

namespace {

const QString kTitle = QStringLiteral("Velmoraz - Sonarium");

const QString kOutputLost =
    QStringLiteral("No se puede usar la salida de sonido: el servidor de sonido no responde.");
const QString kFileCut =
    QStringLiteral("El archivo ha cambiado o ya no se puede leer mientras se reproducía.");
const QString kDiscCut = QStringLiteral("No se puede leer el disco: ha cambiado o ya no está disponible.");
const QString kNoInput = QStringLiteral("No hay ninguna entrada de sonido disponible para grabar.");
const QString kSaveNoSpace = QStringLiteral("No queda espacio en el disco para guardar los cambios.");
const QString kRecordNoSpace = QStringLiteral("No queda espacio en el disco para seguir grabando.");

// The test desktop's sound server: "stop", "start" or "start-bare" (no
// outputs, no inputs).
bool soundServer(const char* what)
{
    const QString script = qEnvironmentVariable("SONARIUM_TEST_SOUND_SERVER");
    if (script.isEmpty())
        return false;
    return QProcess::execute(script, {QString::fromLatin1(what)}) == 0;
}

// A limit on the size of any file this process writes, as a full disk
// would set it; write() then fails with EFBIG instead of a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

double toneHeardHz(int ms)
{
    SoundCapture capture;
    if (!capture.start())
        return 0;
    QTest::qWait(ms);
    const std::vector<std::int16_t> samples = capture.stop();
    if (rms(samples) < 100)
        return 0;
    return dominantFrequency(samples.data(), samples.size(), 1, SoundCapture::kRate);
}

}  // namespace

class RuntimeFaultsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<TfrmPrincipal> form_;
    QString file_;       // the file the row plays
    QByteArray before_;  // its bytes before the fault, when they must survive
    QString bin_;        // the CD image's samples, for the CD rows

    QString path(const QString& name) const { return dir_.filePath(name); }

    void open(const QString& file)
    {
        form_->Control->SetFileName(file);
        form_->Control->SetDeviceType(dtAutoSelect);
        form_->AbrirMedio();
    }

    void click(TMPBtnType button) { QTest::mouseClick(form_->Control->Bar()->Button(button), Qt::LeftButton); }

    // Plays a long tone until the null sink has it.
    void startPlaying(const QString& file)
    {
        open(file);
        QVERIFY(form_->Control->IsOpen());
        QTest::qWait(50);
        click(btPlay);
        QVERIFY(form_->EventoPosicion->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(form_->Control->Position() >= 1500, 8000);
    }

    void startRecording(const QString& file)
    {
        open(file);
        QVERIFY(form_->Control->IsOpen());
        QTest::qWait(50);
        const std::uint32_t length = form_->Control->Length();
        click(btRecord);
        QCOMPARE(form_->Control->Mode(), mpRecording);
        QTRY_VERIFY_WITH_TIMEOUT(form_->Control->Length() >= length + 1500, 8000);
    }

    // A recording ends on its own only when it fails.
    void waitForRecordingFailure()
    {
        // The notification gives the stopped device's buttons back.
        QTRY_VERIFY_WITH_TIMEOUT(form_->Control->Bar()->Button(btPlay)->isEnabled(), 15000);
        QCOMPARE(form_->Control->Mode(), mpStopped);
        QCOMPARE(form_->Control->NotifyValue(), nvFailure);
    }

    // The device said the request failed: the window's timer stopped.
    void waitForFailure()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!form_->EventoPosicion->isActive(), 10000);
        QCOMPARE(form_->Control->NotifyValue(), nvFailure);
    }

    // The window still answers: a menu opens, F7 shows the open dialog.
    void stillResponsive()
    {
        QMenu* menu = form_->mnuMenu->actions().front()->menu();
        QVERIFY(menu);
        QTimer::singleShot(200, menu, [menu] { menu->close(); });
        form_->mnuMenu->setActiveAction(form_->mnuMenu->actions().front());
        QTRY_VERIFY(menu->isVisible());
        QTRY_VERIFY(!menu->isVisible());
        DialogAnswer answer{QString()};
        QTest::keyClick(form_.get(), Qt::Key_F7);
        QTRY_VERIFY(answer.answered());
    }

    // Sets the medium up and brings the fault on; returns the text the user
    // must read, at the fault or at the next request.
    void bringFault(const QString& fault, QString& expected);

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        if (qEnvironmentVariableIsEmpty("SONARIUM_TEST_SOUND_SERVER"))
            QSKIP("needs the test desktop's sound server");
        // Six seconds of 440 Hz, so that a fault comes well before its end.
        QVERIFY(writeCdImage(path(QStringLiteral("largo.cue")), path(QStringLiteral("largo.bin")), std::vector<int>{6 * 75}));
        const std::optional<WavData> tone = readWav(mediaPath(kToneStereo16.name));
        QVERIFY(tone);
        QByteArray wav = readAll(mediaPath(kToneStereo16.name));
        const QByteArray pcm = tone->pcm;
        const int header = int(wav.indexOf(pcm.left(64)));
        QVERIFY(header > 0);
        QByteArray longer = wav.left(header) + pcm.repeated(3);
        // The two sizes in the header follow the three copies.
        const quint32 data = quint32(pcm.size() * 3);
        const quint32 riff = quint32(longer.size() - 8);
        longer.replace(4, 4, QByteArray(reinterpret_cast<const char*>(&riff), 4));
        longer.replace(header - 4, 4, QByteArray(reinterpret_cast<const char*>(&data), 4));
        QVERIFY(writeAll(path(QStringLiteral("tono-largo.wav")), longer));
    }

    void init()
    {
        form_ = startWindow();
        QVERIFY(form_);
    }

    void cleanup()
    {
        form_->close();
        form_.reset();
        qunsetenv("SONARIUM_CD_DEVICE");
        // Whatever a row did to it, the next row has the server as it was.
        soundServer("stop");
        QVERIFY(soundServer("start"));
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("fileKept");  // the open file must stay byte for byte
        QTest::newRow("sound server gone while playing") << "server-gone-playing" << true;
        QTest::newRow("sound server gone while recording") << "server-gone-recording" << true;
        QTest::newRow("file truncated while playing") << "file-truncated" << false;
        QTest::newRow("file truncated, seek near the cut end") << "file-truncated-seek" << false;
        QTest::newRow("disk full during a save") << "disk-full-save" << true;
        QTest::newRow("disk full during a recording") << "disk-full-recording" << true;
        QTest::newRow("no microphone") << "no-input" << true;
        QTest::newRow("CD image cut while playing") << "cd-image-cut" << true;
    }
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, fileKept);
        // The window's own threads and the media framework's pools are
        // there before the first device: count once they are.
        const QString wav = path(QStringLiteral("tono-largo.wav"));
        const QString mine = path(QStringLiteral("%1.wav").arg(fault));
        QFile::remove(mine);
        QVERIFY(QFile::copy(wav, mine));
        file_ = mine;
        before_ = readAll(mine);
        bin_ = path(QStringLiteral("largo.bin"));
        QTest::qWait(100);
        const int threadsBefore = threadCount();

        MessageBoxWatch watch;
        QString expected;
        bringFault(fault, expected);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen().size(), 1, 10000);
        QCOMPARE(watch.seen().front().title, kTitle);
        QCOMPARE(watch.seen().front().text, expected);
        QTest::qWait(100);
        QCOMPARE(watch.seen().size(), 1);

        stillResponsive();
        if (fileKept)
            QVERIFY(readAll(file_) == before_);

        form_->Control->Close();
        // Idle threads of the media framework's pool linger a while by
        // design: let them go, then nothing of the device may be left.
        QTRY_VERIFY_WITH_TIMEOUT((g_thread_pool_stop_unused_threads(), threadCount() <= threadsBefore), 10000);
    }

    // A file deleted while open is still there for whoever has it open:
    // it plays to its end as if nothing happened, which is no fault.
    void deletedFilePlaysOn()
    {
        const QString file = path(QStringLiteral("borrado.wav"));
        QFile::remove(file);
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), file));
        MessageBoxWatch watch;
        open(file);
        QTest::qWait(50);
        click(btPlay);
        QVERIFY(QFile::remove(file));
        QTRY_VERIFY_WITH_TIMEOUT(!form_->EventoPosicion->isActive(), 10000);
        QCOMPARE(form_->Control->NotifyValue(), nvSuccessful);
        QCOMPARE(form_->Control->Position(), form_->Control->Length());
        QVERIFY(watch.seen().isEmpty());
        stillResponsive();
    }

    // The server comes back: Stop and Play play on the new one.
    void serverComesBack()
    {
        startPlaying(path(QStringLiteral("tono-largo.wav")));
        QVERIFY(qAbs(toneHeardHz(500) - kToneHz) < 5);
        QVERIFY(soundServer("stop"));
        waitForFailure();
        QVERIFY(soundServer("start"));
        MessageBoxWatch watch;
        click(btStop);
        click(btPlay);
        QVERIFY(form_->EventoPosicion->isActive());
        QVERIFY2(watch.seen().isEmpty(), qPrintable(watch.seen().value(0).text));
        QCOMPARE(form_->Control->Mode(), mpPlaying);
        // The null sink starts about a second late.
        const double heard = toneHeardHz(2000);
        QVERIFY2(qAbs(heard - kToneHz) < 5, qPrintable(QString::number(heard)));
    }
};

void RuntimeFaultsTest::bringFault(const QString& fault, QString& expected)
{
    if (fault == QLatin1String("server-gone-playing")) {
        startPlaying(file_);
        soundServer("stop");
        waitForFailure();
        // The next request that needs the server says it is not there.
        click(btStop);
        click(btPlay);
        expected = kOutputLost;
        return;
    }
    if (fault == QLatin1String("server-gone-recording")) {
        startRecording(file_);
        const std::uint32_t recorded = form_->Control->Length();
        soundServer("stop");
        waitForRecordingFailure();
        // What was captured up to the fault stays in the working copy, and
        // it can still be saved.
        QVERIFY(form_->Control->Length() >= recorded);
        const QString copy = path(QStringLiteral("guardado.wav"));
        QFile::copy(file_, copy);
        const QString original = file_;
        file_ = copy;
        form_->Control->SetFileName(copy);
        form_->ActGuardarCambios->Execute();
        const std::optional<WavData> saved = readWav(copy);
        if (!saved || saved->durationMs() < recorded - 100)
            QTest::qFail("the recording up to the fault was not saved", __FILE__, __LINE__);
        before_ = readAll(copy);
        form_->Control->SetFileName(original);
        click(btPlay);
        expected = kOutputLost;
        return;
    }
    if (fault == QLatin1String("file-truncated") || fault == QLatin1String("file-truncated-seek")) {
        startPlaying(file_);
        QFile f(file_);
        f.resize(f.size() / 3);
        if (fault == QLatin1String("file-truncated-seek"))
            form_->Posicion->SetPosition(form_->Posicion->Max() - 1);
        waitForFailure();
        click(btPlay);
        expected = kFileCut;
        return;
    }
    if (fault == QLatin1String("disk-full-save")) {
        startRecording(file_);
        click(btStop);
        QVERIFY(form_->Control->Length() > 6000);
        // A seek waits for the edited sound: the save then only copies it.
        form_->Control->Rewind();
        FileSizeLimit limit(256 * 1024);
        if (!limit.ok())
            QTest::qFail("cannot limit file sizes", __FILE__, __LINE__);
        form_->ActGuardarCambios->Execute();
        expected = kSaveNoSpace;
        return;
    }
    if (fault == QLatin1String("disk-full-recording")) {
        open(file_);
        QTest::qWait(50);
        FileSizeLimit limit(512 * 1024);
        click(btRecord);
        QCOMPARE(form_->Control->Mode(), mpRecording);
        waitForRecordingFailure();
        click(btPlay);
        expected = kRecordNoSpace;
        return;
    }
    if (fault == QLatin1String("no-input")) {
        open(file_);
        QTest::qWait(50);
        soundServer("stop");
        soundServer("start-bare");
        click(btRecord);
        expected = kNoInput;
        return;
    }
    if (fault == QLatin1String("cd-image-cut")) {
        const QString cue = path(QStringLiteral("largo.cue"));
        qputenv("SONARIUM_CD_DEVICE", QFile::encodeName(cue));
        // The cue sheet is the disc's table of contents: it stays as it was.
        file_ = cue;
        before_ = readAll(cue);
        form_->ActCDAudio->Execute();
        QVERIFY(form_->Control->IsOpen());
        QTest::qWait(50);
        click(btPlay);
        QTRY_VERIFY_WITH_TIMEOUT(form_->Control->Position() >= 1500, 8000);
        QFile bin(bin_);
        bin.resize(bin.size() / 2);
        waitForFailure();
        click(btPlay);
        expected = kDiscCut;
        return;
    }
    QTest::qFail("unknown fault", __FILE__, __LINE__);
}

SONARIUM_PROGRAM_TEST_MAIN(RuntimeFaultsTest)
#include "test_runtime_faults.moc"
