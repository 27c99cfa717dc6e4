#pragma once
// Driving the real main window from a test as a user does: starting it,
// answering its open-file dialog, reading its menus and tool bar.

#include "frm_principal.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace sonarium::test {

// The CD image the window's CD-audio device plays, unless the test chose
// another drive itself.
void useTestCdImage();

// A new main window, shown and active, as after start-up.
std::unique_ptr<ui::TfrmPrincipal> startWindow();

// Answers the next open-file dialog: types a path into its name field and
// presses Enter, or presses Escape when the path is empty. It reads the
// filters the dialog offers before answering.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswer(const QString& path);
    bool answered() const { return answered_; }
    const QStringList& filtersShown() const { return filters_; }

private:
    void look();

    QString path_;
    QTimer timer_;
    bool answered_ = false;
    QStringList filters_;
};

// A menu as lines "Archivo/ActAbrir", "Archivo/-", "Ver/Zoom/Aumentar":
// linked entries by their command's name, plain entries by their text,
// separators as "-". Only the entries that are visible.
QStringList menuOutline(const QList<QAction*>& actions, const QString& prefix = {});

// The tool bar left to right: command names, separators as "|8" (their width).
QStringList toolBarOutline(QToolBar* bar);

// Whether a screen grab of the panel shows mostly this colour.
bool panelShows(QWidget* panel, QColor colour, int tolerance);

}  // namespace sonarium::test
