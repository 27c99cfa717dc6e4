// Bad input through the main window's own open path: every file that
// cannot be played gives exactly one clear message box, leaves no device
// open and the caption reset, and the player goes on working. Names that
// are awkward in a path or a URI open and play.

#include "awkward_names.h"
#include "file_bytes.h"
#include "frm_principal.h"
#include "message_box_watch.h"
#include "program_test_main.h"
#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::ui;
using namespace sonarium::vcl;
using namespace sonarium::test;

namespace {

// Serves two checks: the title each message box must carry, and the caption the window must show
// again once an open has failed.
const QString kTitle = QStringLiteral("Velmoraz - Sonarium");

// The words the media framework's own English details are made of ("Internal
// data stream error.", "Could not demultiplex stream.", "This file is
// invalid and cannot be played."), none of them Spanish.
QStringList englishWordsIn(const QString& text)
{
    // Matching is case-sensitive, so a word that may also begin a sentence is listed in both
    // forms, such as "file" and "File".
    static const QStringList words = {
        "the",     "of",        "and",     "to",      "is",       "not",      "cannot",  "Could",
        "could",   "Internal",  "data",    "stream",  "file",     "File",     "This",    "invalid",
        "failed",  "Failed",    "found",   "decode",  "decoder",  "demultiplex", "format", "type",
        "Resource", "read",     "open",    "element", "missing",  "plugin",   "required", "supported",
        "played",  "playing",   "unknown", "Unknown", "header",   "too",      "short",   "empty",
    };
    QStringList found;
    for (const QString& word : words) {
        // The \b on both sides makes this a whole-word match. "format" is therefore not found in
        // the Spanish "formato", which several expected messages contain; a plain substring search
        // would reject them.
        if (text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))))
            found << word;
    }
    return found;
}

// The fixed seed gives the same bytes on every run, so a row that fails can be repeated exactly.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator gen(seed);
    for (char& c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

}  // namespace

class BadMediaWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Rebuilt for each row by init() and cleanup(), so no row inherits an open device or a caption
    // from the one before.
    std::unique_ptr<TfrmPrincipal> form_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Sets the device type again on every call, because one row opens several files of different
    // kinds in the same window and each has to be detected afresh.
    void open(const QString& file)
    {
        form_->Control->SetFileName(file);
        form_->Control->SetDeviceType(dtAutoSelect);
        form_->AbrirMedio();
    }

    // The player still opens and plays a good file.
    void stillWorks()
    {
        // A watch of its own keeps the message the caller has already provoked out of this count.
        // A QVERIFY that fails here returns only from this helper, so callers put it last.
        MessageBoxWatch watch;
        open(mediaPath(kToneStereo16.name));
        QVERIFY(watch.seen().isEmpty());
        QVERIFY(form_->Control->IsOpen());
        QTest::qWait(50);
        form_->Control->Play();
        QTest::qWait(200);
        QCOMPARE(form_->Control->Mode(), mpPlaying);
        form_->Control->Stop();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The folder has a sound file's extension, so its name alone does not tell it from a
        // playable file.
        QDir(dir_.path()).mkdir(QStringLiteral("carpeta.wav"));
        writeAll(path(QStringLiteral("vacio.wav")), {});
        // All six files hold the same 49152 bytes and differ only in extension, which must not
        // change the verdict.
        for (const char* ext : {"wav", "mp3", "mid", "avi", "mpg", "mov"})
            writeAll(path(QStringLiteral("ruido.%1").arg(QLatin1String(ext))), noise(48 * 1024, 11));
        writeAll(path(QStringLiteral("texto.mp3")), QByteArray("Lista: pan, leche, huevos.\n").repeated(300));
        // Cut halfway: the container's index or end is missing.
        for (const MediaFile* f : {&kToneStereo16, &kToneMp3, &kClipAvi, &kClipMov}) {
            const QByteArray bytes = readAll(mediaPath(f->name));
            writeAll(path(QStringLiteral("cortado-") + QLatin1String(f->name)), bytes.left(bytes.size() / 2));
        }
        // A MIDI file whose track claims more bytes than follow.
        QByteArray midi = standardMidiFileBytes(melodySong());
        // Dropping the last 10 bytes leaves the length in the track's chunk header as it was, so
        // it now promises 10 bytes more than the file has.
        writeAll(path(QStringLiteral("pista-rota.mid")), midi.left(midi.size() - 10));
        // A MIDI file whole, but whose track begins with a data byte that no
        // status byte comes before.
        writeAll(path(QStringLiteral("pista-sin-estado.mid")),
                 midiHeaderChunk(0, 1, 480) + midiTrackChunk({{0, QByteArray("\x3C\x64", 2)}, {480, midiEndOfTrack()}}));
        // An AVI whose picture codec nobody here decodes.
        QByteArray avi = readAll(mediaPath(kClipSilentAvi.name));
        // In an AVI stream header the tag, the chunk size and the stream type take 4 bytes each,
        // so the codec's code starts 12 bytes after the start of "strh".
        const QByteArray fourcc = avi.mid(avi.indexOf("strh") + 12, 4);
        // Replaces every occurrence, so a copy of the code in the stream format changes too. Both
        // codes are 4 bytes long, which keeps all chunk sizes and offsets valid.
        avi.replace(fourcc, QByteArray("QQZZ"));
        writeAll(path(QStringLiteral("codec-desconocido.avi")), avi);
    }

    void init()
    {
        form_ = std::make_unique<TfrmPrincipal>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup()
    {
        form_->close();
        form_.reset();
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");  // how the message begins
        QTest::newRow("missing") << "no-existe.wav" << "No se encuentra el archivo.";
        QTest::newRow("folder") << "carpeta.wav" << "La ruta indicada es una carpeta";
        QTest::newRow("empty") << "vacio.wav" << "El archivo está vacío.";
        for (const char* ext : {"wav", "mp3", "mid", "avi", "mpg", "mov"})
            QTest::newRow(qPrintable(QStringLiteral("random bytes .%1").arg(QLatin1String(ext))))
                << QStringLiteral("ruido.%1").arg(QLatin1String(ext)) << "El archivo no tiene un formato";
        QTest::newRow("text") << "texto.mp3" << "El archivo no tiene un formato";
        QTest::newRow("corrupt midi track") << "pista-rota.mid" << "El archivo está dañado";
        QTest::newRow("damaged midi track") << "pista-sin-estado.mid" << "El archivo está dañado";
        QTest::newRow("codec without plugin") << "codec-desconocido.avi" << "No está instalado el componente";
        // Of the four halved files only this one is refused; the other three are the rows of
        // truncatedButPlayable().
        QTest::newRow("truncated mov") << "cortado-clip.mov" << "El archivo está dañado";
        // The name is 304 characters long, beyond the 255 bytes usual file systems allow, so the
        // lookup fails for another reason than a missing file but must read the same to the user.
        QTest::newRow("very long path") << QString(300, QLatin1Char('x')) + ".wav" << "No se encuentra el archivo.";
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // A device already open is closed by the failed open.
        open(mediaPath(kToneStereo16.name));
        // Without a device known to be open here, the later check that none is open would prove
        // nothing about the failed open.
        QVERIFY(form_->Control->IsOpen());
        // Starts after the good open, so it counts only what the bad file causes.
        MessageBoxWatch watch;
        open(path(name));
        QTRY_COMPARE(watch.seen().size(), 1);
        // The wait above ends at the first box; this pause gives a second one time to appear
        // before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(watch.seen().size(), 1);
        QCOMPARE(watch.seen().front().title, kTitle);
        // Only the beginning is compared, since a detail may follow it. The check for English
        // words then covers the whole text, detail included.
        QVERIFY2(watch.seen().front().text.startsWith(text), qPrintable(watch.seen().front().text));
        // Wholly Spanish: no detail left in the media framework's English.
        const QStringList english = englishWordsIn(watch.seen().front().text);
        QVERIFY2(english.isEmpty(), qPrintable(watch.seen().front().text + QStringLiteral(" — ") + english.join(u' ')));
        QCOMPARE(form_->windowTitle(), kTitle);
        QVERIFY(!form_->Control->IsOpen());
        stillWorks();
    }

    // Cut short but still holding sound: it opens and plays what it has.
    void truncatedButPlayable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("wav") << QStringLiteral("cortado-tone_stereo16.wav");
        QTest::newRow("mp3") << QStringLiteral("cortado-tone.mp3");
        QTest::newRow("avi") << QStringLiteral("cortado-clip.avi");
    }
    void truncatedButPlayable()
    {
        QFETCH(QString, name);
        MessageBoxWatch watch;
        open(path(name));
        QVERIFY(form_->Control->IsOpen());
        QVERIFY(watch.seen().isEmpty());
        QVERIFY(form_->Control->Length() > 0);
        QTest::qWait(50);
        form_->Control->Play();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Control->Mode() == mpStopped, 8000);
        // Checked again after playback, because reaching the cut end of the data must not raise a
        // message either.
        QVERIFY(watch.seen().isEmpty());
    }

    void awkwardNamesPlay_data() { awkwardNameRows(); }
    void awkwardNamesPlay()
    {
        QFETCH(QString, name);
        const QString file = path(name);
        // QFile::copy does not overwrite, so a file left under this name would make it fail.
        QFile::remove(file);
        QVERIFY(QFile::copy(mediaPath(kToneMono8.name), file));
        MessageBoxWatch watch;
        open(file);
        QVERIFY(watch.seen().isEmpty());
        QCOMPARE(form_->windowTitle(), file);
        QCOMPARE(form_->BE->PanelText(1), QStringLiteral("0:0:1"));
        QTest::qWait(50);
        form_->Control->Play();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Control->Mode() == mpStopped, 8000);
        // Position equal to length shows that playback ran to the end and did not stop early.
        QCOMPARE(form_->Control->Position(), form_->Control->Length());
    }

    void cdProblems_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("text");
        // Nothing creates this path in the temporary folder, so it stands for a machine with no
        // drive.
        QTest::newRow("no drive") << dir_.filePath(QStringLiteral("no-hay-unidad")) << "No hay ninguna unidad de CD.";
        QTest::newRow("data disc") << mediaPath(kCdDataCue) << "El disco no tiene pistas de audio.";
    }
    void cdProblems()
    {
        QFETCH(QString, device);
        QFETCH(QString, text);
        qputenv("SONARIUM_CD_DEVICE", device.toLocal8Bit());
        MessageBoxWatch watch;
        form_->ActCDAudio->Execute();
        // Unset before the first check, since a failing check returns at once and would leave the
        // variable set for later rows.
        qunsetenv("SONARIUM_CD_DEVICE");
        QTRY_COMPARE(watch.seen().size(), 1);
        QVERIFY2(watch.seen().front().text.startsWith(text), qPrintable(watch.seen().front().text));
        QCOMPARE(form_->windowTitle(), kTitle);
        stillWorks();
    }

    void cdImageWithoutItsBin()
    {
        const QString cue = path(QStringLiteral("sin-bin.cue"));
        // The sheet itself is well formed, but the file it names is never written. The message
        // must name that file, not the sheet the user chose.
        writeAll(cue, "FILE \"no-esta.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        qputenv("SONARIUM_CD_DEVICE", cue.toLocal8Bit());
        MessageBoxWatch watch;
        form_->ActCDAudio->Execute();
        qunsetenv("SONARIUM_CD_DEVICE");
        QTRY_COMPARE(watch.seen().size(), 1);
        QVERIFY2(watch.seen().front().text.contains(QStringLiteral("no-esta.bin")), qPrintable(watch.seen().front().text));
        stillWorks();
    }

    void recordingWithoutInput()
    {
        open(mediaPath(kToneStereo16.name));
        QTest::qWait(50);
        const QByteArray saved = qgetenv("PULSE_SERVER");
        // No socket exists at this path, so connecting to the sound server fails. The variable
        // changes only after the file is open, and is put back before any check can return.
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        MessageBoxWatch watch;
        QTest::mouseClick(form_->Control->Bar()->Button(btRecord), Qt::LeftButton);
        qputenv("PULSE_SERVER", saved);
        QTRY_COMPARE(watch.seen().size(), 1);
        QVERIFY2(watch.seen().front().text.startsWith(QStringLiteral("No hay ninguna entrada de sonido")),
                 qPrintable(watch.seen().front().text));
        QCOMPARE(form_->Control->Mode(), mpStopped);
        // The length is still that of the opened tone, so the refused recording neither closed the
        // file nor altered its sound.
        QCOMPARE(form_->Control->Length(), 2000u);
    }
};

SONARIUM_PROGRAM_TEST_MAIN(BadMediaWindowTest)

#include "test_bad_media_window.moc"
