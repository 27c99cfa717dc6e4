#include "thread_count.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace sonarium::test {

int threadCount()
{
    // QThreadPool's name for its threads, all 15 characters the kernel keeps.
    static const QByteArray kToolkitPool = "Thread (pooled)";
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread that ended since the listing has no name to read: it is gone.
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() != kToolkitPool)
            ++count;
    }
    return count;
}

}  // namespace sonarium::test
