/*
 * Opens media in the main window by menu keys or by start arguments, then captures the visible
 * outcome as a WindowView that can be compared with another. Since the window may still be
 * resizing after an open, waitUntilSettled belongs before viewOf, or the sizes may differ by
 * timing alone.
 */
#include "window_view.h"

#include "open_from_outside.h"
#include "window_driver.h"

#include <QTest>

namespace sonarium::test {

// The boxes come from the caller's watch, so it must have been watching during the open.
WindowView viewOf(ui::TfrmPrincipal& window, const MessageBoxWatch& boxes)
{
    WindowView view;
    view.caption = window.windowTitle();
    view.panel1 = window.BE->PanelText(1);
    view.panel2 = window.BE->PanelText(2);
    view.video = window.Pantalla->isVisible();
    view.size = window.frameGeometry().size();
    view.barMax = window.Posicion->Max();
    view.open = window.Control->IsOpen();
    for (const MessageBoxWatch::Seen& seen : boxes.seen())
        view.messages << seen.title + ": " + seen.text;
    return view;
}

QString describe(const WindowView& v)
{
    return QStringLiteral("caption «%1», panels «%2» «%3», video %4, size %5×%6, bar max %7, open %8, boxes [%9]")
        .arg(v.caption, v.panel1, v.panel2)
        .arg(v.video)
        .arg(v.size.width())
        .arg(v.size.height())
        .arg(v.barMax)
        .arg(v.open)
        .arg(v.messages.join(" | "));
}

bool openFromMenu(ui::TfrmPrincipal& window, const QString& path)
{
    // F4 brings up no dialog to answer here, so true says nothing about whether the disc opened.
    if (path.isEmpty()) {
        QTest::keyClick(&window, Qt::Key_F4);
        return true;
    }
    // Created before F7 is pressed, so that its timer is already running when the dialog appears.
    DialogAnswer answer(path);
    QTest::keyClick(&window, Qt::Key_F7);
    return answer.answered();
}

std::unique_ptr<ui::TfrmPrincipal> startWindowWithArguments(const QStringList& arguments)
{
    useTestCdImage();
    auto window = std::make_unique<ui::TfrmPrincipal>();
    desktop::openArgumentsWhenShown(*window, arguments);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the main window was not shown");
    return window;
}

void waitUntilSettled(ui::TfrmPrincipal& window)
{
    // The window manager answers a resize in its own time; three quiet
    // looks in a row mean it is done.
    QSize last = window.frameGeometry().size();
    // Any change sets quiet back to 0: a resize seen in round 2 ends the wait at round 5 at the
    // earliest. A still window takes 3 looks, about 150 ms; one that never rests is given up after
    // 100, about 5 s, without a message.
    for (int quiet = 0, rounds = 0; quiet < 3 && rounds < 100; ++rounds) {
        QTest::qWait(50);
        const QSize now = window.frameGeometry().size();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

}  // namespace sonarium::test
