#include "open_dialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

namespace sonarium::vcl {

namespace {

// The kinds of file the dialog lists, in Spanish: Qt's own translations
// leave the folder's kind in English, and a file's kind comes from the
// media-type database in the default locale's language.
class SpanishFileKinds : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Unidad");
        if (info.isFile())
            return QFileIconProvider::type(info);
        if (info.isDir())
            return QStringLiteral("Carpeta");
        if (info.isSymLink())
            return QStringLiteral("Acceso directo");
        return QStringLiteral("Desconocido");
    }
};

}  // namespace

QStringList qtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

bool TOpenDialog::Execute()
{
    QFileDialog dialog(owner_, title_, initialDir_);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The descriptions already say which files they show; the bracketed
    // patterns are for Qt only.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    SpanishFileKinds kinds;
    dialog.setIconProvider(&kinds);
    const QStringList filters = qtNameFilters(filter_);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(std::clamp(filterIndex_, 1, int(filters.size())) - 1));
    }
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName_ = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0)
        filterIndex_ = chosen + 1;
    return true;
}

}  // namespace sonarium::vcl
