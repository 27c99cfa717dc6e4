#pragma once
// What a path names, told before anything is read from it. Only a regular
// file is read as a medium: opening a named pipe waits for a writer that
// may never come, a device can block or never end, a socket cannot be
// opened at all.

#include "device_error.h"

#include <QString>
#include <sys/types.h>

namespace sonarium::media {

enum class PathKind { RegularFile, Folder, Pipe, Socket, Device };

// The kind a stat mode says.
PathKind pathKindOf(mode_t mode);

// The refusal of a path of that kind; none for a regular file.
DeviceError refusalOf(PathKind kind, const QString& path);

// Looks at the path without opening it (a link is followed): the error
// for a path that is missing or names anything but a regular file.
DeviceError checkRegularFile(const QString& path);

// Opens the path for reading without waiting on whatever it names, and
// keeps the descriptor only if it is a regular file: the path may have
// been changed since it was checked. Returns the descriptor, or -1 and
// the error.
int openRegularFile(const QString& path, DeviceError& error);

}  // namespace sonarium::media
