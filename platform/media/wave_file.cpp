/*
 * Locates the samples in a RIFF/WAVE file and writes a new wave with raw samples inserted among
 * them. readWaveLayout() walks the chunks and fills a WaveLayout, whose offsets then steer the
 * writers. writeWavePrefix() must have written its part before writeWaveRest() seeks to the end of
 * it, adds the remainder and fills in the two size fields. Both round the insert position in the
 * same way, so they meet at the same byte. replaceFileAtomically() is separate and puts a finished
 * copy in place of a target.
 */
#include "wave_file.h"

#include "file_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>

namespace sonarium::media {

namespace {

constexpr qint64 kCopyChunk = 64 * 1024;

// A short read counts as a failure, so a header cut off by the end of the file is not half
// interpreted.
bool readExactly(QIODevice& in, char* to, qint64 n) { return in.read(to, n) == n; }

quint32 le32(const char* p) { return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(p)); }
quint16 le16(const char* p) { return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(p)); }

// Copies n bytes from the current position of in to out.
bool copyBytes(QIODevice& in, QIODevice& out, qint64 n)
{
    char buffer[kCopyChunk];
    while (n > 0) {
        const qint64 got = in.read(buffer, std::min(n, kCopyChunk));
        // Reaching the end of the input before n bytes is a failure here, unlike in copyAll(),
        // where the end is the normal way out.
        if (got <= 0 || out.write(buffer, got) != got)
            return false;
        n -= got;
    }
    return true;
}

bool copyAll(QIODevice& in, QIODevice& out)
{
    char buffer[kCopyChunk];
    for (;;) {
        const qint64 got = in.read(buffer, kCopyChunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (out.write(buffer, got) != got)
            return false;
    }
}

// Chunk names are four printable ASCII characters. A zero pad byte falls outside that range, which
// is how readWaveLayout() tells padding from the next chunk's name.
bool looksLikeChunkId(const char* id)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

QByteArray le32Bytes(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(b.data()));
    return b;
}

}  // namespace

qint64 WaveLayout::bytesAt(qint64 ns) const
{
    if (blockAlign <= 0 || rate <= 0 || ns <= 0)
        return 0;
    // The product is formed in 128 bits because at 192000 Hz it would overflow 64 bits after about
    // 13 hours. Dividing before multiplying by blockAlign keeps the result on a frame boundary,
    // and a time past the end gives dataSize.
    const qint64 frames = static_cast<qint64>(static_cast<__int128>(ns) * rate / 1000000000);
    return std::min(frames * blockAlign, dataSize);
}

qint64 WaveLayout::nsOf(qint64 bytes) const
{
    if (blockAlign <= 0 || rate <= 0)
        return 0;
    // An incomplete block counts for nothing: at 8000 Hz with 2-byte blocks, 16001 bytes are 8000
    // frames, or 1000000000 ns.
    return static_cast<qint64>(static_cast<__int128>(bytes / blockAlign) * 1000000000 / rate);
}

QString WaveLayout::rawFormat() const
{
    const bool pcm = formatTag == 1 || formatTag == 0xFFFE;
    if (pcm) {
        // Eight-bit wave samples are unsigned, wider integer samples are signed and little-endian.
        // Any other width gives an empty name, which makes the wave uneditable.
        switch (bitsPerSample) {
        case 8: return QStringLiteral("U8");
        case 16: return QStringLiteral("S16LE");
        case 24: return QStringLiteral("S24LE");
        case 32: return QStringLiteral("S32LE");
        default: return {};
        }
    }
    if (formatTag == 3 && bitsPerSample == 32)
        return QStringLiteral("F32LE");
    if (formatTag == 3 && bitsPerSample == 64)
        return QStringLiteral("F64LE");
    return {};
}

DeviceError readWaveLayout(const QString& path, WaveLayout& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ErrorCode::FileUnreadable, path};
    return readWaveLayout(file, out);
}

DeviceError readWaveLayout(QIODevice& file, WaveLayout& out)
{
    // The output is cleared first, so after a failure it holds only what was read this time, not
    // an earlier file's values.
    out = {};
    out.fileSize = file.size();
    char head[12];
    if (!file.seek(0) || !readExactly(file, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return ErrorCode::UnknownFormat;
    bool haveFormat = false;
    qint64 at = 12;
    // Starts after the 12-byte RIFF header and goes on while a whole 8-byte chunk header can fit.
    // Running out without meeting a data chunk ends in CorruptFile.
    while (at + 8 <= out.fileSize) {
        char chunk[8];
        if (!file.seek(at) || !readExactly(file, chunk, 8))
            break;
        const qint64 size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            char fmt[16];
            if (size < 16 || !readExactly(file, fmt, 16))
                return ErrorCode::CorruptFile;
            out.formatTag = le16(fmt);
            out.channels = le16(fmt + 2);
            out.rate = static_cast<int>(le32(fmt + 4));
            out.blockAlign = le16(fmt + 12);
            out.bitsPerSample = le16(fmt + 14);
            // Zero values are refused here because blockAlign is used as a divisor below. A rate
            // too large for int turns negative in the cast and is refused as well.
            haveFormat = out.channels > 0 && out.rate > 0 && out.blockAlign > 0;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format must come before the samples, since without it their size cannot be cut
            // to whole blocks.
            if (!haveFormat)
                return ErrorCode::CorruptFile;
            out.dataHeader = at;
            // A header may promise more samples than the file holds.
            const qint64 present = std::min(size, out.fileSize - at - 8);
            out.dataSize = present - present % out.blockAlign;
            // Chunks start at even offsets, so an odd size is followed by a pad byte. A data chunk
            // at 36 with 5 bytes of samples ends at 49, and the trailer starts at 50.
            out.trailer = std::min(at + 8 + size + (size & 1), out.fileSize);
            // Some writers leave out the pad byte after an odd-sized data
            // chunk; the next chunk's name then starts right at its end.
            if ((size & 1) && at + 8 + size + 4 <= out.fileSize) {
                char next[4];
                if (file.seek(at + 8 + size) && readExactly(file, next, 4) && looksLikeChunkId(next))
                    out.trailer = at + 8 + size;
            }
            // When the samples are cut short by the end of the file nothing can follow them, so
            // the trailer is made empty.
            if (present < size)
                out.trailer = out.fileSize;
            return {};
        }
        // Steps over the 8-byte header, the content and any padding: a 16-byte format chunk at 12
        // leads to 36.
        at += 8 + size + (size & 1);
    }
    return ErrorCode::CorruptFile;
}

namespace {

qint64 wholeBlocks(qint64 bytes, const WaveLayout& layout) { return bytes - bytes % std::max(layout.blockAlign, 1); }

// The cause is read when the failure happens, not before.
DeviceError writeFailed(QIODevice& out, qint64 bytesNeeded)
{
    // Only a file device has a folder to look at when finding the cause; for other devices the
    // folder stays empty.
    const auto* file = qobject_cast<const QFileDevice*>(&out);
    const QString folder = file ? QFileInfo(file->fileName()).absolutePath() : QString();
    return {ErrorCode::SaveFailed, writeFailureCause(out, folder, bytesNeeded)};
}

}  // namespace

DeviceError writeWavePrefix(QIODevice& source, const WaveLayout& layout, qint64 at, QIODevice& out)
{
    // An insert inside a frame would shift every later sample to the wrong channel or byte, so the
    // position is rounded down to a block and kept within the samples.
    at = std::clamp<qint64>(wholeBlocks(at, layout), 0, layout.dataSize);
    // Everything before the samples, as it was; the data size is written
    // with the rest.
    if (!source.seek(0) || !copyBytes(source, out, layout.dataHeader))
        return writeFailed(out, layout.fileSize - out.pos());
    // The size is a placeholder, because the length of the insert may not be known yet.
    // writeWaveRest() overwrites it, and until then the output is not a usable wave.
    if (out.write("data", 4) != 4 || out.write(le32Bytes(0)) != 4)
        return writeFailed(out, layout.fileSize - out.pos());
    if (!source.seek(layout.dataHeader + 8) || !copyBytes(source, out, at))
        return writeFailed(out, layout.fileSize - out.pos());
    return {};
}

DeviceError writeWaveRest(QIODevice& source, const WaveLayout& layout, QIODevice& insert, qint64 at,
                          QIODevice& out)
{
    at = std::clamp<qint64>(wholeBlocks(at, layout), 0, layout.dataSize);
    const qint64 inserted = wholeBlocks(insert.size(), layout);
    const qint64 newData = layout.dataSize + inserted;
    const qint64 needed = layout.fileSize + inserted;
    // Continues right after the prefix, independent of where the device stood: with the data
    // header at 36 and `at` 16000, that is byte 16044.
    if (!out.seek(layout.dataHeader + 8 + at))
        return writeFailed(out, needed - out.pos());
    // Copies only whole blocks of the insert, so a frame cut off when the capture ended does not
    // misalign the samples that follow.
    if (!insert.seek(0) || !copyBytes(insert, out, inserted))
        return writeFailed(out, needed - out.pos());
    if (!source.seek(layout.dataHeader + 8 + at) || !copyBytes(source, out, layout.dataSize - at))
        return writeFailed(out, needed - out.pos());
    // The padding is worked out anew from the combined size: 5 old and 2 new bytes make 7 and need
    // one zero. The source's own pad byte is not copied, as its trailer offset lies beyond it.
    if ((newData & 1) && out.write("\0", 1) != 1)
        return writeFailed(out, needed - out.pos());
    if (layout.trailer < layout.fileSize) {
        if (!source.seek(layout.trailer) || !copyAll(source, out))
            return writeFailed(out, needed - out.pos());
    }
    // The RIFF size covers everything after its own field.
    const qint64 total = out.pos();
    // Needs a seekable output, as the sizes are filled in last. A file of 16044 bytes gets a RIFF
    // size of 16036, leaving out the name and the size field itself.
    if (!out.seek(4) || out.write(le32Bytes(static_cast<quint32>(total - 8))) != 4)
        return writeFailed(out, 0);
    if (!out.seek(layout.dataHeader + 4) || out.write(le32Bytes(static_cast<quint32>(newData))) != 4 ||
        !out.seek(total))
        return writeFailed(out, 0);
    return {};
}

DeviceError writeWithInsert(QIODevice& source, const WaveLayout& layout, QIODevice& insert, qint64 at,
                            QIODevice& out)
{
    if (DeviceError e = writeWavePrefix(source, layout, at, out))
        return e;
    return writeWaveRest(source, layout, insert, at, out);
}

DeviceError replaceFileAtomically(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {ErrorCode::SaveFailed, readFailureCause(in)};
    // Read-only marks are honoured even where the system would let us (root).
    const QFileInfo info(target);
    // A target that does not exist yet passes this check; only its folder then has to exist and be
    // writable.
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        return {ErrorCode::SaveFailed, QStringLiteral("el archivo es de solo lectura")};
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return {ErrorCode::SaveFailed, QStringLiteral("la carpeta no existe")};
    if (!(folder.permissions() & QFileDevice::WriteOwner))
        return {ErrorCode::SaveFailed, QStringLiteral("la carpeta es de solo lectura")};
    // QSaveFile writes beside the target, keeps its permissions, flushes to
    // disk and renames over it only when everything was written.
    QSaveFile out(target);
    // Looks up the cause at the moment it is called, and gives a full disk its own code so that
    // callers can tell it from other failures.
    const auto failed = [&] {
        const QString cause = writeFailureCause(out, info.absolutePath(), in.size());
        if (cause == noSpaceCause())
            return DeviceError{ErrorCode::DiskFull};
        return DeviceError{ErrorCode::SaveFailed, cause};
    };
    if (!out.open(QIODevice::WriteOnly))
        return failed();
    if (!copyAll(in, out)) {
        // The cause is taken before cancelWriting(), which sets an error of its own on the file.
        const DeviceError e = failed();
        out.cancelWriting();
        return e;
    }
    if (!out.commit())
        return failed();
    return {};
}

}  // namespace sonarium::media
