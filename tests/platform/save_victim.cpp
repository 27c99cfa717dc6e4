// Opens a wave file, records a moment at its start, says how long the saved
// file will be, then saves: the test kills it somewhere in between. With
// "recording" after the file it says so once the recording runs, and goes
// on recording until it is killed.

#include "device_open.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

using namespace sonarium::media;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    OpenRequest request;
    request.fileName = QString::fromLocal8Bit(argv[1]);
    DeviceError error;
    auto device = openDevice(request, error);
    if (!device || device->record({}))
        return 3;
    if (argc > 2 && qstrcmp(argv[2], "recording") == 0) {
        std::printf("recording\n");
        std::fflush(stdout);
        return app.exec();
    }
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    if (device->stop())
        return 4;
    std::uint32_t length = 0;
    device->length(length);
    std::printf("saving %u\n", length);
    std::fflush(stdout);
    if (device->save(request.fileName))
        return 5;
    std::printf("saved\n");
    std::fflush(stdout);
    return 0;
}
