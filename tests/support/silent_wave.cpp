/*
 * Writes silent PCM wave files of a given length: a 44-byte header, then the same second of
 * silence repeated. The two public functions differ only in the format they pass on.
 */
#include "silent_wave.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace sonarium::test {

namespace {

bool writeSilence(const QString& path, int seconds, quint32 rate, quint16 channels, quint16 bits)
{
    const quint16 block = channels * (bits / 8);
    // For CD format a block is 2 * 2 = 4 bytes, so a second takes 44100 * 4 = 176400 bytes.
    const quint32 secondBytes = rate * block;
    const quint32 dataBytes = secondBytes * static_cast<quint32>(seconds);
    QByteArray header;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        header.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        header.append(b, 2);
    };
    header.append("RIFF");
    // The size excludes these first 8 bytes: 36 covers the remaining header, 4 + 24 + 8.
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(1);  // integer PCM
    u16(channels);
    u32(rate);
    u32(secondBytes);
    u16(block);
    u16(bits);
    header.append("data");
    u32(dataBytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(header);
    // Unsigned 8-bit silence is the middle value; signed 16-bit silence is 0.
    const QByteArray second(static_cast<int>(secondBytes), bits == 8 ? '\x80' : '\0');
    for (int s = 0; s < seconds; ++s)
        if (file.write(second) != second.size())
            return false;
    // Flushing pushes out buffered data, so a late write error still reaches the result.
    return file.flush();
}

}  // namespace

bool writeSilentWave(const QString& path, int seconds) { return writeSilence(path, seconds, 8000, 1, 8); }

bool writeSilentCdWave(const QString& path, int seconds) { return writeSilence(path, seconds, 44100, 2, 16); }

}  // namespace sonarium::test
