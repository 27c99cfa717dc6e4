/*
 * Gives the file dialog its kinds, sizes and dates in fixed Spanish forms. The icon provider names
 * the kinds; the proxy model rewrites the display text of two columns from the source model's raw
 * values.
 */
#include "spanish_file_list.h"

#include <QFileInfo>
#include <QFileSystemModel>

namespace sonarium::vcl {

namespace {

// The file-system model's columns.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;

}  // namespace

QLocale InterfaceLocale() { return QLocale(QLocale::Spanish, QLocale::Spain); }

QString SpanishFileKinds::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return QStringLiteral("Unidad");
    // isFile and isDir follow links, so a link gets its own name only when its target is neither,
    // as when it is broken.
    if (info.isFile())
        return QFileIconProvider::type(info);
    if (info.isDir())
        return QStringLiteral("Carpeta");
    if (info.isSymLink())
        return QStringLiteral("Acceso directo");
    return QStringLiteral("Desconocido");
}

QVariant SpanishFileList::data(const QModelIndex& index, int role) const
{
    const QVariant shown = QIdentityProxyModel::data(index, role);
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != SizeColumn && index.column() != DateColumn))
        return shown;
    // An empty cell (a folder's size) stays empty.
    if (shown.toString().isEmpty())
        return shown;
    // The file-system model's size and date calls take its own indexes, not the proxy's.
    const QModelIndex source = mapToSource(index);
    if (index.column() == SizeColumn)
        return InterfaceLocale().formattedDataSize(files->size(source));
    return InterfaceLocale().toString(files->lastModified(source), QLocale::ShortFormat);
}

}  // namespace sonarium::vcl
