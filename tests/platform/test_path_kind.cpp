// What a path names decides whether it is read at all, and a read that never
// returns cannot hold the caller past its time limit: a named pipe without a
// writer, a socket and a device are refused without waiting on them, and a
// file whose reads stop answering is given up on, its reader left to end
// when the read does.

#include "content_type.h"
#include "path_kind.h"
#include "run_within.h"
#include "slow_file.h"
#include "test_media.h"
#include "thread_count.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

constexpr int kLimitMs = 2000;

}  // namespace

class PathKindTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QLocalServer socket_;

    int threadsBefore_ = 0;

    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), path("tono.wav")));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("carpeta.wav")));
        QCOMPARE(::mkfifo(QFile::encodeName(path("tubo.wav")).constData(), 0600), 0);
        socket_.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(socket_.listen(path("enchufe.wav")));
    }

    // No test leaves a thread behind.
    void init() { threadsBefore_ = threadCount(); }
    void cleanup() { QTRY_COMPARE(threadCount(), threadsBefore_); }

    void kindOfMode_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<int>("kind");
        QTest::newRow("regular file") << uint(S_IFREG | 0644) << int(PathKind::RegularFile);
        QTest::newRow("folder") << uint(S_IFDIR | 0755) << int(PathKind::Folder);
        QTest::newRow("named pipe") << uint(S_IFIFO | 0600) << int(PathKind::Pipe);
        QTest::newRow("socket") << uint(S_IFSOCK | 0777) << int(PathKind::Socket);
        QTest::newRow("character device") << uint(S_IFCHR | 0666) << int(PathKind::Device);
        QTest::newRow("block device") << uint(S_IFBLK | 0660) << int(PathKind::Device);
    }
    void kindOfMode()
    {
        QFETCH(uint, mode);
        QFETCH(int, kind);
        QCOMPARE(int(pathKindOf(mode_t(mode))), kind);
    }

    // Checked by what it is and opened: neither ever waits on the path.
    void refusedWithoutWaiting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::newRow("regular file") << path("tono.wav") << int(ErrorCode::None);
        QTest::newRow("folder") << path("carpeta.wav") << int(ErrorCode::IsFolder);
        QTest::newRow("named pipe without a writer") << path("tubo.wav") << int(ErrorCode::IsPipe);
        QTest::newRow("socket") << path("enchufe.wav") << int(ErrorCode::IsSocket);
        QTest::newRow("device") << QStringLiteral("/dev/zero") << int(ErrorCode::IsDevice);
        QTest::newRow("missing") << path("no-existe.wav") << int(ErrorCode::FileNotFound);
    }
    void refusedWithoutWaiting()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        const DeviceError checked = checkRegularFile(path);
        QCOMPARE(int(checked.code), code);
        if (checked)
            QCOMPARE(checked.detail, path);
        DeviceError opened;
        const int fd = openRegularFile(path, opened);
        QCOMPARE(int(opened.code), code);
        QCOMPARE(fd >= 0, code == int(ErrorCode::None));
        if (fd >= 0) {
            // A plain descriptor that reads the file.
            char riff[4] = {};
            QCOMPARE(::read(fd, riff, 4), ssize_t(4));
            QCOMPARE(QByteArray(riff, 4), QByteArray("RIFF"));
            ::close(fd);
        }
        ContentType type;
        QCOMPARE(int(detectContent(path, type, kLimitMs).code), code);
    }

    void workThatEndsInTime()
    {
        auto result = std::make_shared<int>(0);
        QVERIFY(runWithin(kLimitMs, [result] { *result = 42; }));
        QCOMPARE(*result, 42);
    }

    // Work that does not end is given up on at the limit, and its thread
    // ends with it.
    void workThatHangs()
    {
        const int before = threadsBefore_;
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!runWithin(300, [released, ended] {
            released.wait();
            *ended = true;
        }));
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!*ended);
        QCOMPARE(threadCount(), before + 1);
        release->set_value();
        QTRY_VERIFY(*ended);
    }

    // A file whose reads stop answering: refused once the limit is reached,
    // and the reader ends when the server goes away. The same file with
    // every read answered is a wave.
    void fileThatStopsAnswering_data()
    {
        QTest::addColumn<qint64>("answered");
        QTest::addColumn<int>("code");
        QTest::newRow("no read answered") << qint64(0) << int(ErrorCode::FileNotResponding);
        QTest::newRow("every read answered") << qint64(1) << int(ErrorCode::None);
    }
    void fileThatStopsAnswering()
    {
        QFETCH(qint64, answered);
        QFETCH(int, code);
        const QString source = mediaPath(kToneStereo16.name);
        if (answered > 0)
            answered = QFileInfo(source).size();
        SlowFile slow;
        QVERIFY(slow.start(dir_.path(), QStringLiteral("lento.wav"), source, answered));
        ContentType type;
        const DeviceError e = detectContent(slow.path(), type, kLimitMs);
        QCOMPARE(int(e.code), code);
        if (e)
            QCOMPARE(e.detail, slow.path());
        else
            QCOMPARE(type.kind, DeviceKind::WaveAudio);
        slow.stop();
    }
};

QTEST_GUILESS_MAIN(PathKindTest)
#include "test_path_kind.moc"
