// The MPEG program stream length: the timestamp scan the file device runs
// on the head of an MPEG film it opens (the whole of a file this small),
// then on the same bytes in two parts, as it scans a large file's head and
// tail. Each part alone in a buffer of its own size, so that a read past
// its end is seen.

#include "fuzz_check.h"
#include "mpeg_ps_length.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace sonarium::media;

namespace {

// A copy in a buffer of its own size, so that a read past its end is seen.
std::unique_ptr<std::uint8_t[]> alone(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto whole = alone(data, size);
    PsTimestamps times;
    times.scan(whole.get(), size);
    const std::optional<std::int64_t> inMemory = times.lengthNs();
    if (inMemory)
        FUZZ_REQUIRE(*inMemory > 0);

    const std::size_t half = size / 2;
    auto head = alone(data, half);
    auto tail = alone(data + half, size - half);
    PsTimestamps parts;
    parts.scan(head.get(), half);
    PsTimestamps end;
    end.scan(tail.get(), size - half);
    for (const auto& [id, pts] : end.lastPts) {
        auto last = parts.lastPts.try_emplace(id, pts).first;
        last->second = std::max(last->second, pts);
    }
    for (const auto& [id, ns] : end.frameNs)
        parts.frameNs.try_emplace(id, ns);
    if (const auto length = parts.lengthNs())
        FUZZ_REQUIRE(*length > 0);
    return 0;
}
