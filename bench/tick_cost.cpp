// What the main window adds to playing a sound: the device layer alone
// against the real window with its position timer following the playback.
// Prints CPU seconds and the main thread's wake-ups per media second for
// both; each side waits for the end on the player's own notification, so
// the benchmark wakes neither.

#include "application.h"
#include "bench_util.h"
#include "device_open.h"
#include "loop_wakes.h"
#include "frm_principal.h"
#include "window_end.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

using namespace sonarium;

namespace {

constexpr int kSeconds = 20;

// What one side of the ratio used while a medium played: CPU seconds and
// the main thread's wake-ups, each per media second.
struct Cost {
    double cpu = 0;
    // Wakes of the event loop from waiting, and times the main thread went
    // to sleep (a wait on another thread, inside a paint say, counts too).
    double wakeUps = 0;
    double sleeps = 0;
};

Cost deviceAlone(const QString& path)
{
    media::OpenRequest request;
    request.fileName = path;
    media::DeviceError error;
    auto device = media::openDevice(request, error);
    if (!device) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error.text()));
        return {-1, -1};
    }
    QEventLoop loop;
    QTimer::singleShot((kSeconds + 10) * 1000, &loop, &QEventLoop::quit);
    const bench::LoopWakes wakes;
    const double before = bench::cpuSeconds();
    const long sleeps = bench::threadSleeps();
    device->play({&loop, [&](media::NotifyResult) { loop.quit(); }});
    loop.exec();
    return {(bench::cpuSeconds() - before) / kSeconds, double(wakes.count()) / kSeconds,
            double(bench::threadSleeps() - sleeps) / kSeconds};
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Cost mainWindow(const QString& path)
{
    ui::TfrmPrincipal window;
    window.show();
    window.AbrirRuta(path);
    spin(300);
    const bench::LoopWakes wakes;
    const double before = bench::cpuSeconds();
    const long sleeps = bench::threadSleeps();
    window.Control->Bar()->Button(vcl::btPlay)->click();
    bench::waitForEnd(window, (kSeconds + 10) * 1000);
    const Cost cost{(bench::cpuSeconds() - before) / kSeconds, double(wakes.count()) / kSeconds,
                    double(bench::threadSleeps() - sleeps) / kSeconds};
    window.close();
    return cost;
}

// The least a wake-up every 10 ms costs on this machine: a thread that
// polls nothing with a 10 ms time-out, and does nothing else.
double bareWakeUps(int seconds)
{
    const double before = bench::cpuSeconds();
    for (int i = 0; i < seconds * 100; ++i)
        ::poll(nullptr, 0, 10);
    return (bench::cpuSeconds() - before) / seconds;
}

// The same wake-ups through the toolkit's event loop: a timer every 10 ms
// whose slot does nothing, in this application, with no window open.
double toolkitWakeUps(int seconds)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &loop, [] {});
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double before = bench::cpuSeconds();
    tick.start();
    loop.exec();
    return (bench::cpuSeconds() - before) / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    vcl::TApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tono.wav"));
    if (!bench::writeSineWav(path, kSeconds, 440))
        return 1;
    // bench_tick_cost [ROUNDS]: the two alternate, ROUNDS times each (3).
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    double alone = 0, window = 0, wakeUps = 0, toolkit = 0;
    double aloneWakes = 0, windowWakes = 0, aloneSleeps = 0, windowSleeps = 0;
    for (int i = 0; i < runs; ++i) {
        const Cost a = deviceAlone(path);
        const Cost w = mainWindow(path);
        alone += a.cpu / runs;
        aloneWakes += a.wakeUps / runs;
        aloneSleeps += a.sleeps / runs;
        window += w.cpu / runs;
        windowWakes += w.wakeUps / runs;
        windowSleeps += w.sleeps / runs;
        wakeUps += bareWakeUps(5) / runs;
        toolkit += toolkitWakeUps(5) / runs;
    }
    std::printf("| playing a %d s WAV | CPU s per media s | event loop's wake-ups per media s | main thread's sleeps per "
                "media s |\n|---|---|---|---|\n",
                kSeconds);
    std::printf("| device layer alone | %.4f | %.1f | %.1f |\n", alone, aloneWakes, aloneSleeps);
    std::printf("| main window, position timer on | %.4f | %.1f | %.1f |\n", window, windowWakes, windowSleeps);
    std::printf("| ratio window / device | %.2f | | |\n", alone > 0 ? window / alone : 0.0);
    std::printf("| a bare wake-up every 10 ms, nothing else | %.4f |\n", wakeUps);
    std::printf("| least the window can be: device + bare wake-ups, ratio to the device | %.2f |\n",
                alone > 0 ? (alone + wakeUps) / alone : 0.0);
    std::printf("| the toolkit's timer every 10 ms, its slot empty, no window | %.4f |\n", toolkit);
    std::printf("| least with the toolkit's timer: device + those wake-ups, ratio to the device | %.2f |\n",
                alone > 0 ? (alone + toolkit) / alone : 0.0);
    return 0;
}
