#include "open_dialog.h"

#include "spanish_file_list.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace sonarium::vcl {

namespace {

// Room for a file's name beside its size, kind and date.
constexpr int kDialogWidth = 680;

// Closes the popups it opened before its own window goes. Return on a name
// the completer lists closed the dialog with the list still up and holding
// the keyboard: the window manager gave the focus back to the main window
// while the toolkit was in popup mode, where no window is made the active
// one, and nothing made the main window active afterwards.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void done(int result) override
    {
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            if (QApplication::activePopupWidget() == popup)
                break;
        }
        QFileDialog::done(result);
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
    FileDialog dialog(owner_, title_, initialDir_);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The descriptions already say which files they show; the bracketed
    // patterns are for Qt only.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    // The dialog is always Qt's own: a desktop's native dialog would speak
    // the user's language, not the program's.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    SpanishFileKinds kinds;
    dialog.setIconProvider(&kinds);
    dialog.setProxyModel(new SpanishFileList(&dialog));
    // Qt's Spanish translation drops the first letter of this button's
    // description ("r al directorio superior"), which a screen reader reads.
    if (auto* up = dialog.findChild<QWidget*>(QStringLiteral("toParentButton")))
        up->setAccessibleDescription(QStringLiteral("Ir al directorio superior"));
    // Spanish sizes and kinds are longer than Qt's default columns
    // ("167...KiB", "au...AV"): the detail view fits its columns to what
    // they hold, and the dialog opens wide enough for them beside the names.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    dialog.resize(std::max(dialog.sizeHint().width(), kDialogWidth), dialog.sizeHint().height());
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
