// Recording into a wave file for some minutes: the process's resident
// memory, sampled as the recording grows, should stay flat because the
// capture goes to a file.

#include "bench_util.h"
#include "device_open.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace sonarium;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number, zero or a negative count gives one minute; no argument gives
    // three.
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    // Declared before the device, so it is destroyed after it: the folder goes only once the
    // device has let go of the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grabacion.wav"));
    if (!bench::writeSineWav(path, 2, 440))
        return 1;
    media::OpenRequest request;
    request.fileName = path;
    media::DeviceError error;
    auto device = media::openDevice(request, error);
    if (!device) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error.text()));
        return 1;
    }
    if (media::DeviceError e = device->record({})) {
        std::fprintf(stderr, "record: %s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("| minute | resident KiB |\n|---|---|\n");
    long first = 0, last = 0;
    // Minute 0 is sampled without waiting, so 3 minutes print four rows, 0 to 3.
    for (int minute = 0; minute <= minutes; ++minute) {
        if (minute > 0) {
            // An event loop rather than a sleep, so this thread's timers and queued events still
            // run while the recording grows.
            QEventLoop loop;
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        last = bench::residentKiB();
        // The baseline is taken with the recording already started, which keeps the cost of
        // opening the device out of the growth.
        if (minute == 0)
            first = last;
        std::printf("| %d | %ld |\n", minute, last);
        std::fflush(stdout);
    }
    device->stop();
    std::uint32_t length = 0;
    device->length(length);
    std::printf("\nrecorded %.1f s; memory grew %ld KiB over %d minutes\n", length / 1000.0, last - first, minutes);
    return 0;
}
