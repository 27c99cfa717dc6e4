#pragma once
// The open-file dialog. Its filter takes the form
// "description|pattern|description|pattern...", patterns separated by ";".

#include <QString>
#include <QStringList>

class QWidget;

namespace sonarium::vcl {

// Qt's name filters for the "desc|pattern|..." form. The description is
// kept as written; the patterns follow in brackets, where Qt reads them.
// "*.*" means every file, with or without a dot.
QStringList qtNameFilters(const QString& filter);

class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* owner = nullptr) : owner_(owner) {}

    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }
    // 1-based, as the filter form counts its pairs.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    QString InitialDir() const { return initialDir_; }
    void SetInitialDir(const QString& dir) { initialDir_ = dir; }
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }

    // Shows the dialog modally; false when the user cancelled.
    bool Execute();

private:
    QWidget* owner_;
    QString filter_;
    int filterIndex_ = 1;
    QString title_;
    QString initialDir_;
    QString fileName_;
};

}  // namespace sonarium::vcl
