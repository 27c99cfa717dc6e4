// How late the position bar shows each new second: the real main window
// plays a WAV from the transport bar's Play, and every time the bar's value
// changes the device's position is read at once. Its distance past the
// whole second the bar now shows is how long the position had been in that
// second before the bar showed it (the medium plays at its own speed).
//   bench_bar_delay [SECONDS]   a SECONDS-long WAV (60)
// Prints the median and the worst delay in milliseconds, the number of
// seconds the bar showed, and per second of steady playback (from 2 s to
// 1 s before the end) the event loop's wake-ups and the main thread's
// sleeps.

#include "application.h"
#include "bench_util.h"
#include "frm_principal.h"
#include "loop_wakes.h"
#include "media_control.h"
#include "window_end.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace sonarium;

int main(int argc, char** argv)
{
    vcl::TApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tono.wav"));
    if (!bench::writeSineWav(path, seconds, 440))
        return 1;

    ui::TfrmPrincipal window;
    window.show();
    window.AbrirRuta(path);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (window.Control->Mode() == vcl::mpNotReady) {
        std::fprintf(stderr, "bench_bar_delay: no se abrió el sonido\n");
        return 1;
    }

    std::vector<double> delays;
    const bench::LoopWakes wakes;
    long sleepsAt2 = -1, sleepsAtEnd = -1, wakesAt2 = -1, wakesAtEnd = -1;
    QObject::connect(window.Posicion, &QScrollBar::valueChanged, &window, [&](int shown) {
        const std::uint32_t ms = window.Control->Player()->Position();
        if (shown > 0)
            delays.push_back(double(ms) - shown * 1000.0);
        if (shown == 2) {
            sleepsAt2 = bench::threadSleeps();
            wakesAt2 = wakes.count();
        }
        if (shown == seconds - 1) {
            sleepsAtEnd = bench::threadSleeps();
            wakesAtEnd = wakes.count();
        }
    });
    window.Control->Bar()->Button(vcl::btPlay)->click();
    if (!bench::waitForEnd(window, (seconds + 10) * 1000) || delays.empty()) {
        std::fprintf(stderr, "bench_bar_delay: la reproducción no terminó\n");
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("bar_delay_median_ms %.2f\n", delays[delays.size() / 2]);
    std::printf("bar_delay_worst_ms %.2f\n", delays.back());
    std::printf("seconds_shown %zu (the medium has %d)\n", delays.size(), seconds);
    if (wakesAt2 >= 0 && wakesAtEnd > wakesAt2) {
        std::printf("steady_loop_wake_ups_per_s %.2f\n", double(wakesAtEnd - wakesAt2) / (seconds - 3));
        std::printf("steady_main_thread_sleeps_per_s %.2f\n", double(sleepsAtEnd - sleepsAt2) / (seconds - 3));
    }
    return 0;
}
