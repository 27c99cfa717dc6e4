#include "silent_wave.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace sonarium::test {

bool writeSilentWave(const QString& path, int seconds)
{
    constexpr quint32 kRate = 8000;
    const quint32 dataBytes = kRate * static_cast<quint32>(seconds);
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
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(1);      // integer PCM
    u16(1);      // mono
    u32(kRate);  // samples a second
    u32(kRate);  // bytes a second
    u16(1);      // block
    u16(8);      // bits
    header.append("data");
    u32(dataBytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(header);
    // Unsigned 8-bit silence is the middle value.
    const QByteArray second(kRate, '\x80');
    for (int s = 0; s < seconds; ++s)
        if (file.write(second) != second.size())
            return false;
    return file.flush();
}

}  // namespace sonarium::test
