// The content check, on a file made from the bytes, as a file is told apart
// when it is opened: GStreamer's type finders on its head, and the tags an
// MP3 may start with walked by our own reader.

#include "content_type.h"
#include "fuzz_check.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

using namespace sonarium::media;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("medio"));
    {
        QFile f(path);
        FUZZ_REQUIRE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_REQUIRE(f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    ContentType type;
    const DeviceError e = detectContent(path, type, 10000);
    if (e) {
        FUZZ_REQUIRE(!e.text().isEmpty());
        FUZZ_REQUIRE(e.code != ErrorCode::FileNotResponding);  // a file in a local folder always answers
        FUZZ_REQUIRE(size > 0 || e.code == ErrorCode::FileEmpty);
        return 0;
    }
    FUZZ_REQUIRE(size > 0);
    FUZZ_REQUIRE(!type.mediaType.isEmpty());
    FUZZ_REQUIRE(!(type.kind == DeviceKind::WaveAudio && type.mayHoldPicture()));
    (void)type.lengthNeedsScan();
    return 0;
}
