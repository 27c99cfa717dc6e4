// The allocator as the program sets it up: a few arenas shared by all the
// threads however many media are played, and what was freed handed back to
// the system when a medium closes, over real media in the test desktop.

#include "application.h"
#include "malloc_settings.h"
#include "media_control.h"
#include "test_media.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gst/gst.h>
#include <malloc.h>
#include <vector>

using namespace sonarium::vcl;
using namespace sonarium::test;

namespace {

// The arenas the allocator has made so far: it reports one heap per arena.
int arenaCount()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p)
        ++count;
    std::free(text);
    return count;
}

long anonKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLong();
    return -1;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Plays each file for a while through the player and closes it: every
// medium's streaming threads come and go.
void playEach(const QStringList& files)
{
    TMediaControl c;
    for (const QString& file : files) {
        c.SetFileName(file);
        c.Open();
        c.Play();
        spin(700);
        c.Close();
    }
}

// The child's work (see main): prints the arenas made by playing the files.
int countArenasAfterPlaying(const QStringList& files)
{
    playEach(files);
    std::printf("arenas %d\n", arenaCount());
    return 0;
}

}  // namespace

class MallocSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // A program that bounds its arenas first thing keeps to them however
    // many threads its media start; one that does not makes more, which
    // shows the count sees them.
    void theArenasStayFew_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QStringList>("files");
        const QStringList films{mediaPath(kClipMov.name), mediaPath(kClipAvi.name), mediaPath(kClipMpg.name)};
        QTest::newRow("films, bounded") << true << films;
        QTest::newRow("sounds, bounded") << true
                                         << QStringList{mediaPath(kToneStereo16.name), mediaPath(kToneMp3.name),
                                                        mediaPath(kMelodyMid.name)};
        QTest::newRow("films, unbounded") << false << films;
    }
    void theArenasStayFew()
    {
        QFETCH(bool, limited);
        QFETCH(QStringList, files);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--arenas"), limited ? QStringLiteral("bounded") : QStringLiteral("free")}
                        + files);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray out = child.readAllStandardOutput().trimmed();
        QVERIFY2(out.startsWith("arenas "), out.constData());
        const int arenas = out.mid(7).toInt();
        if (limited)
            QVERIFY2(arenas >= 1 && arenas <= kMallocArenas, out.constData());
        else
            QVERIFY2(arenas > kMallocArenas, out.constData());
    }

    // Memory freed while a medium was open, in the middle of the heap where
    // the allocator would keep it, is no longer resident once the medium
    // is closed.
    void closingGivesFreedMemoryBack()
    {
        TMediaControl c;
        c.SetFileName(mediaPath(kToneStereo16.name));
        c.Open();
        c.Play();
        constexpr int kBlocks = 16 * 1024;
        constexpr int kBlockBytes = 1024;
        std::vector<char*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(kBlockBytes)));
            std::memset(blocks.back(), 1, kBlockBytes);
        }
        // Above the freed blocks, so that they are not the heap's end, which
        // free() itself gives back.
        char* pin = static_cast<char*>(std::malloc(kBlockBytes));
        std::memset(pin, 1, kBlockBytes);
        for (char* b : blocks)
            std::free(b);
        spin(300);
        const long before = anonKiB();
        c.Close();
        const long after = anonKiB();
        std::free(pin);
        const long freedKiB = long(kBlocks) * kBlockBytes / 1024;
        QVERIFY2(before - after >= freedKiB * 3 / 4,
                 qPrintable(QStringLiteral("RssAnon %1 KiB before closing, %2 KiB after").arg(before).arg(after)));
    }
};

int main(int argc, char** argv)
{
    // "--arenas bounded|free FILE...": the child of theArenasStayFew, which
    // bounds its arenas first thing as the program does, or not at all.
    const bool child = argc > 2 && std::strcmp(argv[1], "--arenas") == 0;
    if (!child || std::strcmp(argv[2], "bounded") == 0)
        LimitMallocArenas();
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
    gst_init(nullptr, nullptr);
    if (child) {
        QStringList files;
        for (int i = 3; i < argc; ++i)
            files << QString::fromLocal8Bit(argv[i]);
        return countArenasAfterPlaying(files);
    }
    MallocSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_malloc_settings.moc"
