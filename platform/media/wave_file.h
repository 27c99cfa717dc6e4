#pragma once
// RIFF/WAVE files as the wave-audio device edits them: where the samples
// are, and writing a copy with recorded samples inserted, streamed through
// small buffers so that a long recording costs no memory.

#include "device_error.h"

#include <QString>
#include <QtGlobal>

class QIODevice;

namespace sonarium::media {

struct WaveLayout {
    int formatTag = 0;  // 1 integer PCM, 3 float, 0xFFFE extensible
    int channels = 0;
    int rate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    qint64 dataHeader = 0;  // offset of the "data" chunk's header
    qint64 dataSize = 0;    // bytes of samples present, whole blocks
    qint64 trailer = 0;     // offset of what follows the samples
    qint64 fileSize = 0;

    qint64 bytesAt(qint64 ns) const;  // sample bytes before a time, whole blocks
    qint64 nsOf(qint64 bytes) const;
    // The GStreamer raw-audio format name of the samples, empty if none fits.
    QString rawFormat() const;
};

DeviceError readWaveLayout(const QString& path, WaveLayout& out);
DeviceError readWaveLayout(QIODevice& file, WaveLayout& out);

// Writes source's wave to out with the raw samples of insert placed at byte
// `at` of its samples. The chunks before and after the samples are kept.
DeviceError writeWithInsert(QIODevice& source, const WaveLayout& layout, QIODevice& insert, qint64 at,
                            QIODevice& out);

// The same in two steps, so that the first (everything up to `at`, the
// longer part when recording at the end) can be written while the insert is
// still being recorded. The rest goes on where the prefix ended.
DeviceError writeWavePrefix(QIODevice& source, const WaveLayout& layout, qint64 at, QIODevice& out);
DeviceError writeWaveRest(QIODevice& source, const WaveLayout& layout, QIODevice& insert, qint64 at,
                          QIODevice& out);

// Replaces target with a copy of source: written beside target, flushed to
// disk and renamed over it, keeping target's permissions. On failure target
// is as it was.
DeviceError replaceFileAtomically(const QString& source, const QString& target);

}  // namespace sonarium::media
