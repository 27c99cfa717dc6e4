// Recording into a wave file: the copy the editor writes, with the same
// calls and the same files (the wave, the capture, the working copy), the
// prefix written first and the rest after it. The copy must read back as a
// wave of the same format holding the samples before the insert, the
// insert, the samples after it and the chunks after them, or the writing
// must fail with its message.
//
// The input is the wave, then the captured bytes, then two bytes telling
// how many bytes were captured and four telling where the insert goes.

#include "fuzz_check.h"
#include "wave_file.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>

using namespace sonarium::media;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    FUZZ_REQUIRE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeFile(const QString& path, const char* data, qsizetype size)
{
    QFile f(path);
    FUZZ_REQUIRE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_REQUIRE(f.write(data, size) == size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    static const QString sourcePath = dir.filePath(QStringLiteral("source.wav"));
    static const QString capturePath = dir.filePath(QStringLiteral("capture.raw"));
    static const QString editPath = dir.filePath(QStringLiteral("edit.wav"));
    if (size < 6)
        return 0;
    const std::uint32_t atSelector = qFromLittleEndian<quint32>(data + size - 4);
    const std::size_t rest = size - 6;
    const std::size_t captured = qFromLittleEndian<quint16>(data + size - 6) % (rest + 1);
    const std::size_t waveSize = rest - captured;
    const char* wave = reinterpret_cast<const char*>(data);
    const char* capture = wave + waveSize;
    writeFile(sourcePath, wave, qsizetype(waveSize));
    writeFile(capturePath, capture, qsizetype(captured));

    WaveLayout layout;
    if (readWaveLayout(sourcePath, layout))
        return 0;
    // Where the editor puts an insert asked for at a time.
    const qint64 atNs = qint64(atSelector) * 1000;
    const qint64 at = layout.bytesAt(layout.nsOf(layout.bytesAt(atNs)));
    DeviceError e;
    {
        QFile in(sourcePath);
        QFile out(editPath);
        FUZZ_REQUIRE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        e = writeWavePrefix(in, layout, at, out);
    }
    if (!e) {
        QFile in(sourcePath);
        QFile insert(capturePath);
        QFile out(editPath);
        FUZZ_REQUIRE(in.open(QIODevice::ReadOnly) && insert.open(QIODevice::ReadOnly) &&
                     out.open(QIODevice::ReadWrite));
        e = writeWaveRest(in, layout, insert, at, out);
        FUZZ_REQUIRE(out.flush());
    }
    if (e) {
        FUZZ_REQUIRE(!e.text().isEmpty());
        return 0;
    }

    WaveLayout edited;
    const DeviceError readBack = readWaveLayout(editPath, edited);
    FUZZ_REQUIRE(!readBack);
    FUZZ_REQUIRE(edited.formatTag == layout.formatTag && edited.channels == layout.channels &&
                 edited.rate == layout.rate && edited.blockAlign == layout.blockAlign &&
                 edited.bitsPerSample == layout.bitsPerSample);
    const qint64 inserted = qint64(captured) - qint64(captured) % layout.blockAlign;
    FUZZ_REQUIRE(edited.dataHeader == layout.dataHeader);
    FUZZ_REQUIRE(edited.dataSize == layout.dataSize + inserted);

    const QByteArray source = QByteArray::fromRawData(wave, qsizetype(waveSize));
    const QByteArray result = readAll(editPath);
    FUZZ_REQUIRE(qFromLittleEndian<quint32>(result.constData() + 4) == quint32(result.size() - 8));
    // The chunks before the samples, as they were but for the RIFF size.
    FUZZ_REQUIRE(result.left(4) == source.left(4));
    FUZZ_REQUIRE(result.mid(8, layout.dataHeader - 8) == source.mid(8, layout.dataHeader - 8));
    // The samples: before the insert, the insert, after it.
    const qint64 samples = layout.dataHeader + 8;
    FUZZ_REQUIRE(result.mid(samples, at) == source.mid(samples, at));
    FUZZ_REQUIRE(result.mid(samples + at, inserted) == QByteArray::fromRawData(capture, qsizetype(inserted)));
    FUZZ_REQUIRE(result.mid(samples + at + inserted, layout.dataSize - at) ==
                 source.mid(samples + at, layout.dataSize - at));
    // The chunks after them.
    const qint64 after = samples + edited.dataSize + (edited.dataSize & 1);
    FUZZ_REQUIRE(result.mid(after) == source.mid(layout.trailer));
    return 0;
}
