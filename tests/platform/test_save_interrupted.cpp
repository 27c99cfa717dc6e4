// Killing the program in the middle of saving never leaves a broken file:
// what is on disk is the whole old file or the whole new one.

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
            // The victim's working copies, which a killed program cannot
            // remove, go into a folder of the round's own and leave with it.
            QTemporaryDir workDir;
            QVERIFY(workDir.isValid());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), workDir.path());
            QProcess victim;
            victim.setProcessEnvironment(env);
            victim.start(QStringLiteral(SAVE_VICTIM), {copy});
            QVERIFY(victim.waitForStarted());
            QVERIFY(victim.waitForReadyRead(30000));
            const QByteArray line = victim.readLine().trimmed();
            QVERIFY2(line.startsWith("saving "), line.constData());
            // Somewhere from right away to well past the end of the save.
            QTest::qWait(round * 60);
            // A finished victim has no id any more; kill(0) would hit us.
            if (const qint64 pid = victim.processId(); pid > 0 && victim.state() == QProcess::Running)
                ::kill(pid_t(pid), SIGKILL);
            victim.waitForFinished();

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
};

QTEST_GUILESS_MAIN(SaveInterruptedTest)
#include "test_save_interrupted.moc"
