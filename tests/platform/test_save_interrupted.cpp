// Killing the program in the middle of saving never leaves a broken file:
// what is on disk is the whole old file or the whole new one. Killed while
// saving or recording, it leaves no other file anywhere: the recording and
// its working copy go with the process.

#include "test_media.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>

using namespace sonarium::test;

namespace {

constexpr qint64 kDataBytes = 64LL * 1024 * 1024;  // large enough that saving takes a while

QByteArray hashOf(QFile& f, qint64 from, qint64 count)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    f.seek(from);
    while (count > 0) {
        const QByteArray chunk = f.read(std::min<qint64>(count, 1 << 20));
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
        count -= chunk.size();
    }
    return hash.result();
}

// The files in a folder, for a message.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A victim on a file, with its temporary folder of its own; started, and
// its first line read.
struct Victim {
    QTemporaryDir tempDir;
    QProcess process;
    QByteArray firstLine;

    bool start(const QStringList& arguments)
    {
        if (!tempDir.isValid())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tempDir.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(SAVE_VICTIM), arguments);
        if (!process.waitForStarted() || !process.waitForReadyRead(30000))
            return false;
        firstLine = process.readLine().trimmed();
        return true;
    }
    void kill()
    {
        // A finished victim has no id any more; kill(0) would hit us.
        if (const qint64 pid = process.processId(); pid > 0 && process.state() == QProcess::Running)
            ::kill(pid_t(pid), SIGKILL);
        process.waitForFinished();
    }
};

}  // namespace

class SaveInterruptedTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString original_;
    QByteArray originalHash_;
    QByteArray samplesHash_;
    qint64 originalSize_ = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Stereo 16-bit at 44.1 kHz: a header and a long stretch of quiet noise.
        original_ = dir_.filePath(QStringLiteral("original.wav"));
        QFile f(original_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        auto le32 = [](quint32 v) {
            QByteArray b(4, '\0');
            qToLittleEndian(v, b.data());
            return b;
        };
        QByteArray header = "RIFF" + le32(quint32(36 + kDataBytes)) + "WAVEfmt " + le32(16);
        header += QByteArray::fromHex("0100020044ac000010b102000400100064617461") + le32(quint32(kDataBytes));
        f.write(header);
        QByteArray block(1 << 20, '\0');
        QRandomGenerator gen(7);
        for (char& c : block)
            c = char(gen.bounded(8));
        for (qint64 written = 0; written < kDataBytes; written += block.size())
            f.write(block);
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        originalSize_ = f.size();
        originalHash_ = hashOf(f, 0, originalSize_);
        samplesHash_ = hashOf(f, 44, kDataBytes);
    }

    void killedWhileSaving()
    {
        const QString copy = dir_.filePath(QStringLiteral("victima.wav"));
        int sawOld = 0, sawNew = 0;
        for (int round = 0; round < 8; ++round) {
            QFile::remove(copy);
            QVERIFY(QFile::copy(original_, copy));
            Victim victim;
            QVERIFY(victim.start({copy}));
            QVERIFY2(victim.firstLine.startsWith("saving "), victim.firstLine.constData());
            // Somewhere from right away to well past the end of the save.
            QTest::qWait(round * 60);
            victim.kill();
            // Nothing of the recording, the working copy or the save is
            // left, in the temporary folder or beside the file.
            QVERIFY2(filesIn(victim.tempDir.path()).isEmpty(),
                     qPrintable(filesIn(victim.tempDir.path()).join(QLatin1Char(' '))));
            QCOMPARE(filesIn(dir_.path()), (QStringList{QStringLiteral("original.wav"), QStringLiteral("victima.wav")}));

            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadOnly));
            if (f.size() == originalSize_ && hashOf(f, 0, originalSize_) == originalHash_) {
                ++sawOld;
                continue;
            }
            // The new file: a valid header saying how much data follows,
            // the recording at the start, then every old sample.
            const QByteArray header = f.read(44);
            const qint64 data = qFromLittleEndian<quint32>(header.constData() + 40);
            QCOMPARE(header.left(4), QByteArray("RIFF"));
            QCOMPARE(qint64(qFromLittleEndian<quint32>(header.constData() + 4)), f.size() - 8);
            QCOMPARE(f.size(), 44 + data);
            QVERIFY(data > kDataBytes);
            QCOMPARE(hashOf(f, f.size() - kDataBytes, kDataBytes), samplesHash_);
            ++sawNew;
        }
        qInfo("old file %d times, new file %d times", sawOld, sawNew);
        QVERIFY(sawOld + sawNew == 8);
    }

    // Killed while it records, the program leaves no capture behind, and
    // the file it records into is as it was.
    void killedWhileRecording()
    {
        const QString copy = dir_.filePath(QStringLiteral("victima.wav"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(original_, copy));
        Victim victim;
        QVERIFY(victim.start({copy, QStringLiteral("recording")}));
        QCOMPARE(victim.firstLine, QByteArray("recording"));
        // Long enough for the capture and the working copy to hold sound.
        QTest::qWait(500);
        victim.kill();
        QVERIFY2(filesIn(victim.tempDir.path()).isEmpty(),
                 qPrintable(filesIn(victim.tempDir.path()).join(QLatin1Char(' '))));
        QCOMPARE(filesIn(dir_.path()), (QStringList{QStringLiteral("original.wav"), QStringLiteral("victima.wav")}));
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), originalSize_);
        QCOMPARE(hashOf(f, 0, originalSize_), originalHash_);
    }
};

QTEST_GUILESS_MAIN(SaveInterruptedTest)
#include "test_save_interrupted.moc"
