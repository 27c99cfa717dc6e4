#pragma once
// A temporary file with no name: it is reached through its descriptor's
// entry in /proc, and it goes with its last descriptor, so that a process
// killed while using it leaves nothing behind that a user would have to
// find and remove. Whoever opens its path (a GStreamer element, a QFile)
// gets the same file; the path is only good while the UnnamedFile lives.

#include <QString>
#include <memory>

namespace sonarium::media {

class UnnamedFile {
public:
    // An empty file in folder; nullptr when none can be made there.
    static std::shared_ptr<UnnamedFile> create(const QString& folder);
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    const QString& path() const { return path_; }

private:
    UnnamedFile(int fd, QString path, QString name) : fd_(fd), path_(std::move(path)), name_(std::move(name)) {}
    int fd_ = -1;
    QString path_;
    QString name_;  // set only where the folder or the system allows no file without a name
};

}  // namespace sonarium::media
