// The MPEG audio length: the frame walk the file device runs on an MP3 it
// opens (the file mapped whole), on the bytes alone in a buffer of their
// own size, so that a read past the end is seen.

#include "fuzz_check.h"
#include "mpeg_audio_length.h"

#include <cstdint>
#include <cstring>
#include <memory>

using namespace sonarium::media;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const std::optional<std::int64_t> length = mpegAudioLengthNs(copy.get(), size);
    if (length) {
        FUZZ_REQUIRE(*length >= 0);
        // No frame is shorter than 4 bytes nor plays longer than 1152
        // samples at 8 kHz (144 ms).
        FUZZ_REQUIRE(*length <= std::int64_t(size / 4 + 1) * 144000000);
    }
    return 0;
}
