#include "file_errors.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

namespace sonarium::media {

QString writeFailureCause(const QIODevice& file, const QString& folder, qint64 bytesNeeded)
{
    const auto* f = qobject_cast<const QFileDevice*>(&file);
    const QFileDevice::FileError error = f ? f->error() : QFileDevice::WriteError;
    // A full disk shows as a resource error, or only in the space left.
    const QStorageInfo storage(folder);
    if (error == QFileDevice::ResourceError ||
        (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < bytesNeeded))
        return QStringLiteral("no queda espacio en el disco");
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
