#pragma once
// Why writing a file failed, said in Spanish: Qt's own texts come from the
// system in English, or say nothing ("Unknown error") when the failure was
// only seen on flushing.

#include <QString>

class QIODevice;

namespace sonarium::media {

// The cause of a failed write to `file` in `folder`, which needed about
// `bytesNeeded` more bytes of disk.
QString writeFailureCause(const QIODevice& file, const QString& folder, qint64 bytesNeeded);
// Whether the disk (or the limit on a file's size this process runs under)
// leaves no room: `bytesNeeded` more bytes in `folder`, a file growing to
// `fileSize` bytes.
bool noRoomFor(const QString& folder, qint64 bytesNeeded, qint64 fileSize);
// The cause writeFailureCause() gives for a full disk.
QString noSpaceCause();
// The cause of a failed read.
QString readFailureCause(const QIODevice& file);

}  // namespace sonarium::media
