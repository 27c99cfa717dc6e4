#include "unnamed_file.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonarium::media {

namespace {

QString procPath(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

bool reachable(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::shared_ptr<UnnamedFile> UnnamedFile::create(const QString& folder)
{
    const QByteArray where = QFile::encodeName(folder);
    // The file is made without a name: nothing is left of it, whenever the
    // process ends.
    int fd = ::open(where.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without such files (some network ones): a named
        // file whose name goes at once. Only a death between the two calls
        // could leave it.
        QByteArray name = where + "/sonarium-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        ::unlink(name.constData());
    }
    const QString path = procPath(fd);
    if (reachable(path))
        return std::shared_ptr<UnnamedFile>(new UnnamedFile(fd, path, {}));
    ::close(fd);
    // Without /proc the file can only be shared by a name, which is removed
    // when it is let go, but not by a process that is killed.
    QByteArray name = where + "/sonarium-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const QString named = QFile::decodeName(name);
    return std::shared_ptr<UnnamedFile>(new UnnamedFile(fd, named, named));
}

UnnamedFile::~UnnamedFile()
{
    if (!name_.isEmpty())
        QFile::remove(name_);
    ::close(fd_);
}

}  // namespace sonarium::media
