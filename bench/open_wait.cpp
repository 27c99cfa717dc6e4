// How long the GUI thread waits in the device layer's requests on large
// media: opening a 2-hour MP3 without a Xing header (its length must be
// scanned), opening a 1 GB WAV, and stopping a recording made at the end of
// that WAV (the working copy is written), and a play pressed right after
// that stop. Each request blocks the thread
// that calls it, so its duration is how long the window cannot repaint.
//
// bench_open_wait [folder] [rounds]: the media are made in the folder
// (default: a temporary one); run it in the test desktop (scripts/test-desktop)
// for the recording.

#include "device_open.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <gst/gst.h>
#include <vector>

using namespace sonarium;

namespace {

QByteArray le(quint32 v, int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Ten seconds of CBR MP3 (plain frames, no Xing header), repeated: whole
// frames one after another are a valid stream of any length.
bool writeLongMp3(const QString& path, int seconds)
{
    const QString piece = path + QStringLiteral(".piece");
    const QByteArray launch = QStringLiteral(
        "audiotestsrc num-buffers=%1 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2 ! "
        "lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location=\"%2\"")
                                  .arg(100)
                                  .arg(piece)
                                  .toUtf8();
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(launch.constData(), &err);
    if (!pipeline)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    QFile in(piece);
    QFile out(path);
    if (!ok || !in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.readAll();
    for (int i = 0; i < seconds / 10; ++i)
        out.write(bytes);
    in.remove();
    return true;
}

// A WAV of 44.1 kHz 16-bit stereo with about `bytes` of silence, written
// as a sparse file.
bool writeLargeWav(const QString& path, qint64 bytes)
{
    bytes -= bytes % 4;
    const QByteArray fmt = le(1, 2) + le(2, 2) + le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2);
    const QByteArray header = "RIFF" + le(quint32(4 + 8 + 16 + 8 + bytes), 4) + "WAVEfmt " + le(16, 4) + fmt +
                              "data" + le(quint32(bytes), 4);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(header) != header.size())
        return false;
    return f.resize(header.size() + bytes);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::unique_ptr<media::MediaDevice> open(const QString& path, double& ms)
{
    media::OpenRequest request;
    request.fileName = path;
    media::DeviceError error;
    QElapsedTimer t;
    t.start();
    auto device = media::openDevice(request, error);
    ms = t.nsecsElapsed() / 1e6;
    if (!device)
        std::fprintf(stderr, "open %s: %s\n", qPrintable(path), qPrintable(error.text()));
    return device;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QDir().mkpath(folder);
    const QString mp3 = QDir(folder).filePath(QStringLiteral("dos-horas.mp3"));
    const QString wav = QDir(folder).filePath(QStringLiteral("un-giga.wav"));
    const QString copy = QDir(folder).filePath(QStringLiteral("un-giga-grabado.wav"));
    if ((!QFile::exists(mp3) && !writeLongMp3(mp3, 2 * 3600)) || !writeLargeWav(wav, 1LL << 30)) {
        std::fprintf(stderr, "cannot make the media in %s\n", qPrintable(folder));
        return 1;
    }

    std::vector<double> openMp3, openWav, stopRecording, playAfterStop;
    std::uint32_t mp3Length = 0;
    for (int round = 0; round < rounds; ++round) {
        double ms = 0;
        if (auto d = open(mp3, ms)) {
            openMp3.push_back(ms);
            d->length(mp3Length);
        }
        if (auto d = open(wav, ms))
            openWav.push_back(ms);

        QFile::remove(copy);
        if (!writeLargeWav(copy, 1LL << 30))
            return 1;
        auto d = open(copy, ms);
        if (!d || d->seekToEnd() || d->record({}))
            return 1;
        QTest::qWait(1000);
        QElapsedTimer t;
        t.start();
        const media::DeviceError e = d->stop();
        stopRecording.push_back(t.nsecsElapsed() / 1e6);
        if (e)
            std::fprintf(stderr, "stop: %s\n", qPrintable(e.text()));
        // Play pressed at once: it waits for whatever of the working copy
        // is still being written.
        t.restart();
        d->play({});
        playAfterStop.push_back(t.nsecsElapsed() / 1e6);
        d.reset();
        QFile::remove(copy);
    }
    std::printf("| request | median wait (ms) | rounds |\n|---|---|---|\n");
    std::printf("| open a 2-hour MP3 without a Xing header (length %u ms) | %.0f | %zu |\n", mp3Length,
                median(openMp3), openMp3.size());
    std::printf("| open a 1 GB WAV | %.0f | %zu |\n", median(openWav), openWav.size());
    std::printf("| stop a recording made at the end of a 1 GB WAV | %.0f | %zu |\n", median(stopRecording),
                stopRecording.size());
    std::printf("| play pressed right after that stop | %.0f | %zu |\n", median(playAfterStop),
                playAfterStop.size());
    return 0;
}
