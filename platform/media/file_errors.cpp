#include "file_errors.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/resource.h>

namespace sonarium::media {

bool noRoomFor(const QString& folder, qint64 bytesNeeded, qint64 fileSize)
{
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < bytesNeeded)
        return true;
    // A file may not outgrow the size this process is allowed (write()
    // then fails with EFBIG): to the user it is the same as a full disk.
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<qint64>(limit.rlim_cur) < fileSize;
}

QString noSpaceCause() { return QStringLiteral("no queda espacio en el disco"); }

QString writeFailureCause(const QIODevice& file, const QString& folder, qint64 bytesNeeded)
{
    const auto* f = qobject_cast<const QFileDevice*>(&file);
    const QFileDevice::FileError error = f ? f->error() : QFileDevice::WriteError;
    // A full disk shows as a resource error, or only in the space left.
    const qint64 size = f ? f->size() : file.pos();
    if (error == QFileDevice::ResourceError || noRoomFor(folder, bytesNeeded, size + bytesNeeded))
        return noSpaceCause();
    switch (error) {
    case QFileDevice::PermissionsError: return QStringLiteral("falta permiso de escritura");
    case QFileDevice::OpenError: return QStringLiteral("no se puede crear el archivo en la carpeta");
    case QFileDevice::RenameError: return QStringLiteral("no se puede sustituir el archivo");
    default: break;
    }
    return QStringLiteral("no se ha podido escribir el archivo");
}

QString readFailureCause(const QIODevice& file)
{
    const auto* f = qobject_cast<const QFileDevice*>(&file);
    if (f && f->error() == QFileDevice::PermissionsError)
        return QStringLiteral("falta permiso de lectura");
    if (f && !QFileInfo::exists(f->fileName()))
        return QStringLiteral("el archivo ya no existe");
    return QStringLiteral("no se ha podido leer el archivo");
}

}  // namespace sonarium::media
