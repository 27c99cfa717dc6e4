#pragma once
// What a user sees of the main window after an open, so that an open from
// outside can be compared with the same open made from the window's menu.

#include "frm_principal.h"
#include "message_box_watch.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

namespace sonarium::test {

struct WindowView {
    QString caption;
    QString panel1, panel2;
    bool video = false;      // the video panel shown
    QSize size;              // outer size, frame included
    int barMax = 0;
    bool open = false;
    QStringList messages;    // message boxes seen, "title: text"

    bool operator==(const WindowView&) const = default;
};

WindowView viewOf(ui::TfrmPrincipal& window, const MessageBoxWatch& boxes);
// For a failed comparison's message.
QString describe(const WindowView& view);

// Opens path through "Abrir..." (F7) and its dialog; an empty path runs
// "CD audio" (F4) instead. Returns whether the dialog was answered.
bool openFromMenu(ui::TfrmPrincipal& window, const QString& path);

// A new main window made as the program makes it at start: the arguments
// taken before it is first shown.
std::unique_ptr<ui::TfrmPrincipal> startWindowWithArguments(const QStringList& arguments);

// Waits until the window's outer size stops changing after an open.
void waitUntilSettled(ui::TfrmPrincipal& window);

}  // namespace sonarium::test
