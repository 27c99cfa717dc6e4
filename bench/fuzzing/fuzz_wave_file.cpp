// The wave layout and its chunk walk, on the bytes as a device, as the wave
// device reads a file it opens.

#include "fuzz_check.h"
#include "wave_file.h"

#include <QBuffer>
#include <QByteArray>
#include <cstdint>

using namespace sonarium::media;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    WaveLayout layout;
    const DeviceError e = readWaveLayout(file, layout);
    if (e) {
        FUZZ_REQUIRE(e.code == ErrorCode::UnknownFormat || e.code == ErrorCode::CorruptFile);
        FUZZ_REQUIRE(!e.text().isEmpty());
        return 0;
    }
    // Where the samples are lies inside the file, in whole blocks, and what
    // follows them starts after them.
    FUZZ_REQUIRE(layout.channels > 0 && layout.rate > 0 && layout.blockAlign > 0);
    FUZZ_REQUIRE(layout.fileSize == qint64(size));
    FUZZ_REQUIRE(layout.dataHeader >= 12);
    FUZZ_REQUIRE(layout.dataSize >= 0 && layout.dataSize % layout.blockAlign == 0);
    FUZZ_REQUIRE(layout.dataHeader + 8 + layout.dataSize <= layout.fileSize);
    FUZZ_REQUIRE(layout.trailer >= layout.dataHeader + 8 + layout.dataSize && layout.trailer <= layout.fileSize);
    FUZZ_REQUIRE(std::memcmp(data + layout.dataHeader, "data", 4) == 0);
    // Time and bytes convert both ways without leaving the samples.
    const qint64 length = layout.nsOf(layout.dataSize);
    FUZZ_REQUIRE(length >= 0);
    FUZZ_REQUIRE(layout.bytesAt(length) <= layout.dataSize);
    FUZZ_REQUIRE(layout.bytesAt(length / 2) % layout.blockAlign == 0);
    (void)layout.rawFormat();
    return 0;
}
