// How a thumb dragged over a film holds the window up: the thumb of the
// position bar dragged from 1 s to the last second of a 10 s 720p H.264
// film in 2 s, as a mouse does (a move every 16 ms, each to where the mouse is by
// then; a busy window gets the latest place only, as the X server merges
// the motions it has not delivered), with the film playing, through the
// real window.
//   bench_drag_seek FOLDER [ROUNDS]
// The film is made in FOLDER with ffmpeg, as bench/compare/make_media makes
// its 720p film (testsrc2, x264 medium, CRF 23, one keyframe in its 10 s),
// with its last second drawn magenta so that the picture of the released
// position can be told on the screen.
//
// Measured: the GUI thread's longest stall during the drag (a thread
// posts a probe every 10 ms; a stall is how late one is handled), and the
// time from the release to the picture of the released position on the
// screen. The peer, in the same run and alternating with it: the same drag
// with every value the bar takes waited for, which is what every move of
// the bar does when the thumb is not held, and what a drag did before its
// seeks were sent away.

#include "application.h"
#include "frm_principal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace sonarium;

namespace {

constexpr int kDragMs = 2000;
constexpr int kMoveMs = 16;
constexpr int kProbeMs = 10;

// Probes posted from a thread of their own every kProbeMs; the GUI thread
// notes how late each one is handled.
class StallProbe {
public:
    explicit StallProbe(QObject* gui) : gui_(gui)
    {
        clock_.start();
        thread_ = std::thread([this] {
            while (!stop_) {
                const qint64 posted = clock_.nsecsElapsed();
                QMetaObject::invokeMethod(
                    gui_,
                    [this, posted] {
                        const qint64 late = clock_.nsecsElapsed() - posted;
                        if (counting_)
                            worstNs_ = std::max(worstNs_, late);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(kProbeMs));
            }
        });
    }
    ~StallProbe()
    {
        stop_ = true;
        thread_.join();
    }
    void begin()
    {
        worstNs_ = 0;
        counting_ = true;
    }
    double end()
    {
        // The probes posted during the drag are handled first.
        QCoreApplication::processEvents();
        counting_ = false;
        return worstNs_ / 1e6;
    }

private:
    QObject* gui_;
    QElapsedTimer clock_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool counting_ = false;
    qint64 worstNs_ = 0;
};

// Whether the video panel shows the film's last second: magenta across
// it, where the test picture has its red, green and blue bars.
bool showsTheEnd(QWidget* panel)
{
    const QRect area(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    if (shot.isNull())
        return false;
    for (double x : {0.1, 0.3, 0.55}) {
        const QColor c = shot.pixelColor(int(x * shot.width()), int(0.75 * shot.height()));
        if (c.red() < 200 || c.green() > 60 || c.blue() < 200)
            return false;
    }
    return true;
}

struct Drag {
    double worstStallMs = 0;
    double releaseToPictureMs = 0;
    // From the end of the mouse's motion, kDragMs after the press, to the
    // picture: a window held up lets go of the thumb late.
    double motionEndToPictureMs = 0;
};

Drag drag(ui::TfrmPrincipal& f, const QString& film, bool held)
{
    f.AbrirRuta(film);
    f.Control->Bar()->Button(vcl::btPlay)->click();
    // The bar takes its first second.
    QElapsedTimer wait;
    wait.start();
    while (f.Posicion->Position() < 1 && wait.elapsed() < 10000)
        QTest::qWait(10);
    StallProbe probe(&f);
    QTest::qWait(50);
    probe.begin();
    const int from = f.Posicion->Position();
    // To the film's last whole second, whose picture is marked: a seek to
    // the very end shows no picture of its own.
    const int to = f.Posicion->Max() - 1;
    // The press on the thumb: a held thumb's values are the drag's.
    if (held)
        f.Posicion->setSliderDown(true);
    QElapsedTimer moving;
    moving.start();
    for (;;) {
        const qint64 now = moving.elapsed();
        const double along = std::min(1.0, double(now) / kDragMs);
        // What a mouse move on the groove does to the bar.
        f.Posicion->setSliderPosition(from + int(std::lround(along * (to - from))));
        if (along >= 1.0)
            break;
        const qint64 next = (now / kMoveMs + 1) * kMoveMs;
        QTest::qWait(int(std::max<qint64>(1, next - moving.elapsed())));
    }
    if (held)
        f.Posicion->setSliderDown(false);
    QElapsedTimer sinceRelease;
    sinceRelease.start();
    Drag result;
    result.worstStallMs = probe.end();
    while (!showsTheEnd(f.Pantalla) && sinceRelease.elapsed() < 20000)
        QTest::qWait(2);
    result.releaseToPictureMs = sinceRelease.nsecsElapsed() / 1e6;
    result.motionEndToPictureMs = moving.nsecsElapsed() / 1e6 - kDragMs;
    f.Control->Bar()->Button(vcl::btNext)->click();
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    vcl::TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_drag_seek CARPETA [RONDAS]\n");
        return 2;
    }
    const QString film = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("drag-720p-h264.mov"));
    if (!QFileInfo(film).size()) {
        QProcess make;
        make.start(QStringLiteral("ffmpeg"),
                   {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=1280x720:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                    "-t", "10", "-vf", "drawbox=x=0:y=0:w=iw:h=ih:color=0xFF00FF:t=fill:enable='gte(t,9)'", "-c:v",
                    "libx264", "-preset", "medium", "-crf", "23", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                    "128k", "-ac", "2", "-threads", "1", film});
        if (!make.waitForFinished(300000) || make.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg no hizo la película: %s\n", make.readAllStandardError().constData());
            return 1;
        }
    }
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    ui::TfrmPrincipal f;
    f.show();
    if (!QTest::qWaitForWindowExposed(&f))
        return 1;
    std::vector<double> stallSent, stallWaited, pictureSent, pictureWaited, motionSent, motionWaited;
    for (int r = 0; r < rounds; ++r) {
        for (bool held : {true, false}) {
            const Drag d = drag(f, film, held);
            std::printf("round %d, %s: worst stall %.1f ms, release to picture %.1f ms, end of the motion to "
                        "picture %.1f ms\n",
                        r + 1, held ? "seeks sent away" : "each seek waited for", d.worstStallMs,
                        d.releaseToPictureMs, d.motionEndToPictureMs);
            (held ? stallSent : stallWaited).push_back(d.worstStallMs);
            (held ? pictureSent : pictureWaited).push_back(d.releaseToPictureMs);
            (held ? motionSent : motionWaited).push_back(d.motionEndToPictureMs);
        }
    }
    const double s = median(stallSent), w = median(stallWaited);
    const double ps = median(pictureSent), pw = median(pictureWaited);
    std::printf("\n| median of %d | thumb held (seeks sent away) | each seek waited for | ratio |\n", rounds);
    std::printf("|---|---|---|---|\n");
    std::printf("| GUI thread's worst stall during the drag (ms) | %.1f | %.1f | %.2f |\n", s, w, w > 0 ? s / w : 0);
    std::printf("| release to the picture of the released position (ms) | %.1f | %.1f | %.2f |\n", ps, pw,
                pw > 0 ? ps / pw : 0);
    const double ms = median(motionSent), mw = median(motionWaited);
    std::printf("| end of the mouse's motion to that picture (ms) | %.1f | %.1f | %.2f |\n", ms, mw,
                mw > 0 ? ms / mw : 0);
    std::printf("\nworst_stall_ms %.1f (target: no stall over 50 ms)\n", s);
    return 0;
}
