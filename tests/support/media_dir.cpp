/*
 * Finds the folder of generated test media through an environment variable and turns file names
 * into full paths. A missing setting, folder or file ends the process through qFatal, so callers
 * get a usable path or never return.
 */
#include "test_media.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace sonarium::test {

QString mediaDir() {
  const QString dir = qEnvironmentVariable("SONARIUM_TEST_MEDIA");
  // A test without its media would fail later in a way that hides the cause.
  if (dir.isEmpty())
    qFatal("SONARIUM_TEST_MEDIA is not set: run the tests through ctest, which generates the "
           "media first, or run make_test_media DIR and export SONARIUM_TEST_MEDIA=DIR");
  if (!QFileInfo(dir).isDir())
    qFatal("SONARIUM_TEST_MEDIA=%s is not a folder: run make_test_media %s first", qPrintable(dir),
           qPrintable(dir));
  return QDir(dir).absolutePath();
}

QString mediaPath(const char* name) {
  const QString path = mediaDir() + QLatin1Char('/') + QString::fromUtf8(name);
  const QFileInfo info(path);
  // An empty file counts as missing, since a generator that stopped early can leave one behind.
  if (!info.isFile() || info.size() == 0)
    qFatal("test media %s is missing or empty: make_test_media did not produce it", qPrintable(path));
  return path;
}

}  // namespace sonarium::test
