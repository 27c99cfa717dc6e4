// Starts the program's window as the program does, in whatever environment
// it was given, and reports what the device probe left: the "&Dispositivo"
// menu, the four open commands wherever else they are offered, and what F4
// does. Then F10 ends it through the event loop. One line per fact, read by
// test_probe.

#include "application.h"
#include "frm_principal.h"
#include "message_box_watch.h"
#include "window_driver.h"

#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace sonarium;

namespace {

void say(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

}  // namespace

int main(int argc, char** argv)
{
    vcl::TApplication Application(argc, argv);
    Application.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
    test::MessageBoxWatch boxes;
    Application.CreateForm(ui::frmPrincipal);
    ui::TfrmPrincipal* w = ui::frmPrincipal;

    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowActive(w))
            say(QStringLiteral("not active"));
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
