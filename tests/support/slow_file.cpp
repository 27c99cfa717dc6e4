/*
 * Puts a file on a FUSE mount of its own through a helper process and hands out its path while
 * that process runs. start() makes the folder, launches the server, then polls until the file
 * appears; path_ is set only then. stop() works in the order kill, unmount, remove, and clears
 * both strings, so calling it again does nothing more.
 */
#include "slow_file.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <sys/mount.h>

namespace sonarium::test {

bool SlowFile::start(const QString& base, const QString& name, const QString& source, qint64 answered,
                     qint64 answeredAtEnd)
{
    folder_ = QDir(base).filePath(QStringLiteral("lento"));
    if (!QDir().mkpath(folder_)) {
        qWarning("cannot make %s", qPrintable(folder_));
        return false;
    }
    server_.setProcessChannelMode(QProcess::ForwardedChannels);
    server_.start(QStringLiteral(SONARIUM_SLOW_FILE_SERVER),
                  {folder_, name, source, QString::number(answered), QString::number(answeredAtEnd)});
    if (!server_.waitForStarted(10000)) {
        qWarning("slow_file_server did not start: %s", qPrintable(server_.errorString()));
        return false;
    }
    // Mounted once the folder shows the file.
    const QString path = QDir(folder_).filePath(name);
    const QDeadlineTimer limit(10000);
    while (!QFileInfo(path).isFile()) {
        // A server that exits early ends the wait at once instead of using up the 10 s.
        if (server_.state() != QProcess::Running || limit.hasExpired()) {
            qWarning("slow_file_server did not mount %s", qPrintable(folder_));
            stop();
            return false;
        }
        QThread::msleep(10);
    }
    path_ = path;
    return true;
}

void SlowFile::stop()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.kill();
        server_.waitForFinished(10000);
    }
    if (!folder_.isEmpty()) {
        // A server killed leaves its mount behind, no longer answering.
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
        // rmdir takes only an empty folder that is not a mount point, so the detach comes first.
        QDir().rmdir(folder_);
        folder_.clear();
    }
    path_.clear();
}

}  // namespace sonarium::test
