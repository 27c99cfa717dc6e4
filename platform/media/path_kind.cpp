#include "path_kind.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonarium::media {

PathKind pathKindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return PathKind::RegularFile;
    if (S_ISDIR(mode))
        return PathKind::Folder;
    if (S_ISFIFO(mode))
        return PathKind::Pipe;
    if (S_ISSOCK(mode))
        return PathKind::Socket;
    // Character and block devices; nothing else is left.
    return PathKind::Device;
}

DeviceError refusalOf(PathKind kind, const QString& path)
{
    switch (kind) {
    case PathKind::RegularFile: return {};
    case PathKind::Folder: return {ErrorCode::IsFolder, path};
    case PathKind::Pipe: return {ErrorCode::IsPipe, path};
    case PathKind::Socket: return {ErrorCode::IsSocket, path};
    case PathKind::Device: return {ErrorCode::IsDevice, path};
    }
    return {ErrorCode::IsDevice, path};
}

DeviceError checkRegularFile(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {ErrorCode::FileNotFound, path};
    return refusalOf(pathKindOf(st.st_mode), path);
}

int openRegularFile(const QString& path, DeviceError& error)
{
    error = {};
    // Without O_NONBLOCK, opening a named pipe waits for its writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        // A socket cannot be opened at all: it is told by what it is.
        error = checkRegularFile(path);
        if (!error)
            error = {why == ENOENT || why == ENOTDIR ? ErrorCode::FileNotFound : ErrorCode::FileUnreadable, path};
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        error = {ErrorCode::FileUnreadable, path};
        return -1;
    }
    if (DeviceError e = refusalOf(pathKindOf(st.st_mode), path)) {
        ::close(fd);
        error = e;
        return -1;
    }
    // A regular file's reads never take O_NONBLOCK into account; it goes
    // all the same, so that the descriptor is a plain one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace sonarium::media
