#pragma once
// A regular file whose reads stop answering past its first bytes, as a file
// on a network share does when the server goes away. It lives on a mount of
// its own, served by slow_file_server; mounting it needs /dev/fuse and the
// right to mount, which the test desktop's user has.

#include <QProcess>
#include <QString>

namespace sonarium::test {

class SlowFile {
public:
    SlowFile() = default;
    SlowFile(const SlowFile&) = delete;
    SlowFile& operator=(const SlowFile&) = delete;
    ~SlowFile() { stop(); }

    // Serves SOURCE's bytes as NAME in a new folder under BASE: reads of the
    // first ANSWERED bytes and of the last ANSWERED_AT_END are answered,
    // reads between them never. False, with a warning saying why, when the
    // file could not be made.
    bool start(const QString& base, const QString& name, const QString& source, qint64 answered,
               qint64 answeredAtEnd = 0);
    QString path() const { return path_; }

    // The server goes away: the reads still waiting fail at once, and the
    // mount is taken down.
    void stop();

private:
    QProcess server_;
    QString folder_;
    QString path_;
};

}  // namespace sonarium::test
