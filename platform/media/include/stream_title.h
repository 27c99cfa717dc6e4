#pragma once
// The title a media file carries in its tags, read apart from any device.

#include <QString>

namespace sonarium::media {

// The file's title tag, or an empty text when it has none, cannot be read
// or takes longer than timeoutMs. Blocks; safe to call from any thread.
QString streamTitle(const QString& path, int timeoutMs);

}  // namespace sonarium::media
