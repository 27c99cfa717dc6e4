// Starts the program's window as the program does, in whatever environment
// it was given, and reports what the device probe left: the "&Dispositivo"
// menu, the four open commands wherever else they are offered, and what F4
// does. Then F10 ends it through the event loop. One line per fact, read by
// test_probe.
//
// With an argument it reports instead how soon the probe is done, the window
// just shown and the event loop not yet run:
//   menu         the "&Dispositivo" menu popped up at once: the lines it draws;
//   open FILE    FILE opened at once, as a drop or the desktop's controls do;
//   argument FILE  FILE given as the program's argument (opened once shown);
// and, for a file, what is open once the event loop has run for a while.

#include "application.h"
#include "frm_principal.h"
#include "message_box_watch.h"
#include "open_from_outside.h"
#include "window_driver.h"

#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace sonarium;

namespace {

void say(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

// The lines an open menu draws, top to bottom.
QStringList drawnLines(QMenu* menu)
{
    QStringList lines;
    for (QAction* a : menu->actions())
        if (a->isVisible() && menu->actionGeometry(a).height() > 0)
            lines << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return lines;
}

int reportProbeOrder(vcl::TApplication& Application, const QString& way, const QString& file)
{
    test::MessageBoxWatch boxes;
    Application.CreateForm(ui::frmPrincipal);
    ui::TfrmPrincipal* w = ui::frmPrincipal;
    if (way == QLatin1String("argument"))
        desktop::openArgumentsWhenShown(*w, {file});
    w->show();
    say(QStringLiteral("shown, probe done %1").arg(w->SondeoHecho()));
    if (way == QLatin1String("menu")) {
        w->Dispositivo1->popup(w->mapToGlobal(QPoint(40, 0)));
        say(QStringLiteral("menu drawn: ") + drawnLines(w->Dispositivo1).join(' '));
        w->Dispositivo1->hide();
    } else if (way == QLatin1String("open")) {
        desktop::openMedium(*w, {desktop::OutsideMedium::Kind::File, file});
        say(QStringLiteral("opened at once: open %1, caption %2").arg(w->Control->IsOpen()).arg(w->windowTitle()));
    }
    if (!file.isEmpty()) {
        if (!QTest::qWaitFor([w] { return w->Control->IsOpen(); }, 10000))
            say(QStringLiteral("never opened"));
        // Time enough for everything the first showing queued.
        QTest::qWait(500);
        say(QStringLiteral("later: open %1, stopped %2, caption %3, boxes %4")
                .arg(w->Control->IsOpen())
                .arg(w->Control->Mode() == vcl::mpStopped)
                .arg(w->windowTitle())
                .arg(boxes.seen().size()));
    }
    say(QStringLiteral("probe done %1, menu: ").arg(w->SondeoHecho()) +
        test::menuOutline(w->Dispositivo1->actions()).join(' '));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    vcl::TApplication Application(argc, argv);
    Application.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
    const QStringList arguments = Application.arguments();
    if (arguments.size() > 1)
        return reportProbeOrder(Application, arguments.at(1), arguments.value(2));
    test::MessageBoxWatch boxes;
    Application.CreateForm(ui::frmPrincipal);
    ui::TfrmPrincipal* w = ui::frmPrincipal;

    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowActive(w))
            say(QStringLiteral("not active"));
        // The probe takes its own turn in the event loop once the window is
        // on screen; what it left is read after that, without opening a menu.
        if (!QTest::qWaitFor([w] { return w->SondeoHecho(); }, 5000))
            say(QStringLiteral("probe not run"));
        say(QStringLiteral("menu: ") + test::menuOutline(w->Dispositivo1->actions()).join(' '));
        QStringList popup = test::menuOutline(w->PopupMenu1->actions());
        for (vcl::TAction* a : {w->ActSonido, w->ActMIDI, w->ActVideo, w->ActCDAudio}) {
            bool onToolBar = false;
            for (auto* button : w->ToolBar1->findChildren<vcl::TToolButton*>())
                if (button->Action() == a && button->isVisible() && button->isEnabled())
                    onToolBar = true;
            say(QStringLiteral("%1: enabled %2, context menu %3, tool bar %4")
                    .arg(a->objectName())
                    .arg(a->Enabled())
                    .arg(popup.contains(a->objectName()))
                    .arg(onToolBar));
        }
        QTest::keyClick(w, Qt::Key_F4);
        QTest::qWait(200);
        QStringList texts;
        for (const auto& box : boxes.seen())
            texts << box.title + QStringLiteral(" / ") + box.text;
        say(QStringLiteral("F4: open %1, caption %2, panel %3, boxes [%4]")
                .arg(w->Control->IsOpen())
                .arg(w->windowTitle(), w->BE->PanelText(1), texts.join(QStringLiteral("; "))));
        std::fflush(stdout);
        QTest::keyClick(w, Qt::Key_F10);
    });
    const int rc = Application.Run();
    say(QStringLiteral("ended %1").arg(rc));
    return rc;
}
