#pragma once
// What the open-file dialog lists about each file, in Spanish whatever the
// user's locale. Qt's own translations cover the dialog's labels, but Qt
// writes a file's size and date in the system locale's form ("15 Dec 2026"),
// names a folder's kind in English and takes a file's kind from the
// media-type database in the system's language.

#include <QFileIconProvider>
#include <QIdentityProxyModel>
#include <QLocale>

namespace sonarium::vcl {

// The language and forms the interface shows, whatever the user's locale.
QLocale InterfaceLocale();

// Kinds of file: "Carpeta", "Unidad"...; a file's kind as the media-type
// database names it.
class SpanishFileKinds : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override;
};

// Sits between the dialog and its file-system model: sizes and dates are
// written again in the interface's form; every other column passes through.
class SpanishFileList : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

}  // namespace sonarium::vcl
