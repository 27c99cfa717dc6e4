// The player as a user drives it, for bench/run's comparison with other
// players: the real main window, a file chosen, then its transport bar's
// buttons.
//   bench_play play FILE     opens FILE, clicks Play, exits at the end;
//                            prints "preroll_ms N" (choosing the file to the
//                            device being ready) and "played_s N"
//   bench_play paused FILE   opens FILE, plays 2 s, clicks Pause, prints
//                            "paused_cpu_s N": CPU used over the next 10 s
//   bench_play size FILE     opens FILE and prints "panel WxH", the size
//                            the picture is drawn at
// The whole process's CPU and peak memory are read by the caller.

#include "application.h"
#include "frm_principal.h"
#include "malloc_settings.h"
#include "media_control.h"
#include "window_end.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace sonarium;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Chooses the file the way the open dialog hands it over and returns how
// long the window took to have the device ready, in milliseconds. The
// picture is drawn, or made again for its place, once the window is done
// sizing: the calls queued for it count too. They are handled here, with
// the device's notifications of the open, as the window handles them before
// a user can click anything: a notification handled after Play would stop
// the position timer, and the playback measured would be one without it.
double open(ui::TfrmPrincipal& window, const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    window.AbrirRuta(path);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program itself starts.
    vcl::LimitMallocArenas();
    if (argc != 3 || (std::strcmp(argv[1], "play") != 0 && std::strcmp(argv[1], "paused") != 0 &&
                      std::strcmp(argv[1], "size") != 0)) {
        std::fprintf(stderr, "uso: bench_play play|paused|size ARCHIVO\n");
        return 2;
    }
    vcl::TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
    const QString path = QString::fromLocal8Bit(argv[2]);
    ui::TfrmPrincipal window;
    window.show();
    spin(100);
    const double prerollMs = open(window, path);
    if (window.Control->Mode() == vcl::mpNotReady) {
        std::fprintf(stderr, "bench_play: no se abrió %s\n", argv[2]);
        return 1;
    }
    std::printf("preroll_ms %.1f\n", prerollMs);
    if (std::strcmp(argv[1], "size") == 0) {
        spin(500);
        std::printf("panel %dx%d\n", window.Pantalla->width(), window.Pantalla->height());
        return 0;
    }
    QElapsedTimer clock;
    clock.start();
    window.Control->Bar()->Button(vcl::btPlay)->click();
    if (std::strcmp(argv[1], "play") == 0) {
        const bool ended = bench::waitForEnd(window, 4 * 3600 * 1000);
        std::printf("played_s %.2f\n", clock.elapsed() / 1000.0);
        // Every frame drawn or not: smoothness is part of the same work.
        quint64 drawn = 0;
        quint64 dropped = 0;
        if (window.Control->FrameCounts(drawn, dropped))
            std::printf("frames_drawn %llu frames_dropped %llu\n", static_cast<unsigned long long>(drawn),
                        static_cast<unsigned long long>(dropped));
        return ended ? 0 : 1;
    }
    spin(2000);
    window.Control->Bar()->Button(vcl::btPause)->click();
    spin(2000);
    if (window.Control->Mode() != vcl::mpPaused) {
        std::fprintf(stderr, "bench_play: no quedó en pausa\n");
        return 1;
    }
    const double before = cpuSeconds();
    spin(10000);
    std::printf("paused_cpu_s %.4f\n", cpuSeconds() - before);
    return 0;
}
