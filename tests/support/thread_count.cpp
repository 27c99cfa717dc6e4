#include "thread_count.h"

#include <QDir>

namespace sonarium::test {

int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

}  // namespace sonarium::test
