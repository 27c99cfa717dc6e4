#pragma once
// Small measuring tools shared by the benchmarks.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <sys/resource.h>

namespace sonarium::bench {

// CPU seconds (user + system) this process has used so far.
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// How often the calling thread has gone to sleep so far: each wake-up
// follows one (the voluntary context switches of this thread).
inline long threadSleeps()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

// Resident memory now, in KiB.
inline long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A sine of some seconds, 44.1 kHz stereo 16-bit.
inline bool writeSineWav(const QString& path, int seconds, double hz)
{
    const int rate = 44100, channels = 2, frames = rate * seconds;
    QByteArray pcm(frames * channels * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * hz * i / rate));
        qToLittleEndian<qint16>(v, pcm.data() + 4 * i);
        qToLittleEndian<qint16>(v, pcm.data() + 4 * i + 2);
    }
    auto le = [](quint32 v, int n) {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    const QByteArray fmt = le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2);
    const QByteArray body = "WAVEfmt " + le(16, 4) + fmt + "data" + le(quint32(pcm.size()), 4) + pcm;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write("RIFF" + le(quint32(body.size()), 4) + body) > 0;
}

}  // namespace sonarium::bench
