// How soon Pause, Stop and a seek are heard: the time from the request to
// silence, recorded from the test sound server's monitor. The file device
// (whose sound sink queues more sound and wakes less often) against a bare
// playbin with GStreamer's default sound sink, on the same file, alternating.
//   bench_sound_latency [ROUNDS]
// Prints milliseconds from the request to silence, medians, and the ratio.

#include "bench_util.h"
#include "device_open.h"
#include "media_device.h"
#include "sound_capture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gst/gst.h>
#include <thread>
#include <vector>

using namespace sonarium;

namespace {

constexpr int kRate = 44100;
constexpr int kToneSeconds = 10;  // then as long again of silence

// How long the monitor heard sound, in milliseconds. The time from a request
// to silence is how much longer the tone was heard than the position the
// player reported (what is audible at that moment) when the request was made.
double soundMs(const std::vector<std::int16_t>& samples)
{
    constexpr int kWindow = kRate / 200;  // 5 ms
    int windows = 0;
    for (size_t i = 0; i + kWindow <= samples.size(); i += kWindow) {
        const std::vector<std::int16_t> window(samples.begin() + i, samples.begin() + i + kWindow);
        if (test::rms(window) > 500)
            ++windows;
    }
    return windows * 5.0;
}

enum class Request { Pause, Stop, Seek };
const char* const kRequestName[] = {"Pause", "Stop", "seek into the silence"};

void waitMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The file device, as the window drives it.
double deviceLatency(const QString& path, Request request)
{
    test::SoundCapture monitor;
    if (!monitor.start())
        return -1;
    media::OpenRequest open;
    open.fileName = path;
    media::DeviceError error;
    auto device = media::openDevice(open, error);
    if (!device)
        return -1;
    device->play();
    waitMs(1500);
    std::uint32_t heardMs = 0;
    device->position(heardMs);
    switch (request) {
    case Request::Pause: device->pause(); break;
    case Request::Stop: device->stop(); break;
    case Request::Seek: device->seek(static_cast<std::uint32_t>(kToneSeconds * 1000 + 2000)); break;
    }
    waitMs(1000);
    const double heard = soundMs(monitor.stop());
    if (std::getenv("SONARIUM_BENCH_VERBOSE"))
        std::fprintf(stderr, "device: heard %.0f ms, position %u ms\n", heard, heardMs);
    return heard - heardMs;
}

// A bare playbin with the default sound sink, asked the same way.
double playbinLatency(const QString& path, Request request)
{
    test::SoundCapture monitor;
    if (!monitor.start())
        return -1;
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    gchar* uri = gst_filename_to_uri(path.toLocal8Bit().constData(), nullptr);
    g_object_set(playbin, "uri", uri, "flags", 0x3, nullptr);  // picture and sound only, as the device
    g_free(uri);
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    gst_element_get_state(playbin, nullptr, nullptr, 5 * GST_SECOND);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    waitMs(1500);
    gint64 heard = 0;
    gst_element_query_position(playbin, GST_FORMAT_TIME, &heard);
    switch (request) {
    case Request::Pause: gst_element_set_state(playbin, GST_STATE_PAUSED); break;
    case Request::Stop: gst_element_set_state(playbin, GST_STATE_PAUSED); break;
    case Request::Seek:
        gst_element_seek_simple(playbin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                (kToneSeconds + 2) * GST_SECOND);
        break;
    }
    gst_element_get_state(playbin, nullptr, nullptr, 5 * GST_SECOND);
    waitMs(1000);
    const double total = soundMs(monitor.stop());
    if (std::getenv("SONARIUM_BENCH_VERBOSE"))
        std::fprintf(stderr, "playbin: heard %.0f ms, position %.0f ms\n", total, heard / 1e6);
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return total - heard / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A tone, then as long of silence, 44.1 kHz stereo.
bool writeToneThenSilence(const QString& path)
{
    if (!bench::writeSineWav(path, 2 * kToneSeconds, 440))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 silenceFrom = 44 + qint64(kToneSeconds) * kRate * 4;
    f.seek(silenceFrom);
    return f.write(QByteArray(int(f.size() - silenceFrom), '\0')) > 0;
}


// Each measure runs in a process of its own, with its own connection to the
// sound server: bench_sound_latency one device|playbin pause|stop|seek FILE.
double measureApart(const char* self, const char* who, int request, const QString& path)
{
    QProcess child;
    child.start(QString::fromLocal8Bit(self),
                {QStringLiteral("one"), QString::fromLatin1(who), QString::number(request), path});
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gst_init(&argc, &argv);
    if (argc == 5 && std::strcmp(argv[1], "one") == 0) {
        const auto request = static_cast<Request>(std::atoi(argv[3]));
        const QString path = QString::fromLocal8Bit(argv[4]);
        const double ms = std::strcmp(argv[2], "device") == 0 ? deviceLatency(path, request)
                                                               : playbinLatency(path, request);
        std::printf("%.1f\n", ms);
        return 0;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tono.wav"));
    if (!writeToneThenSilence(path))
        return 1;
    std::printf("| request to silence (ms, median of %d) | file device | playbin, default sound sink | ratio |\n"
                "|---|---|---|---|\n",
                rounds);
    for (Request r : {Request::Pause, Request::Stop, Request::Seek}) {
        std::vector<double> ours, peer;
        for (int i = 0; i < rounds; ++i) {
            const bool deviceFirst = i % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == deviceFirst)
                    ours.push_back(measureApart(argv[0], "device", int(r), path));
                else
                    peer.push_back(measureApart(argv[0], "playbin", int(r), path));
            }
        }
        const double a = median(ours), b = median(peer);
        std::printf("| %s | %.0f | %.0f | %.2f |\n", kRequestName[int(r)], a, b, b > 0 ? a / b : 0.0);
    }
    return 0;
}
