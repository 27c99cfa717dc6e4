// The main window after start-up, held against its declared layout: sizes,
// fonts, colours, initial states, the commands, both menus and the tool
// bar; then what the window does without any medium: shortcuts with and
// without the menu bar, hints, the zoom entries and the web-address label.

#include "application.h"
#include "message_box_watch.h"
#include "program_test_main.h"
#include "screen.h"
#include "test_media.h"
#include "url_catcher.h"
#include "window_driver.h"

#include <QDesktopServices>
#include <QMenu>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

using namespace sonarium::vcl;
using namespace sonarium::test;
using sonarium::ui::TfrmPrincipal;

namespace {

const QString kTitle = QStringLiteral("Velmoraz - Sonarium");

TAction* command(TfrmPrincipal* w, const QString& name)
{
    return w->findChild<TAction*>(name, Qt::FindDirectChildrenOnly);
}

QString imageBytes(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()).toBase64());
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useTestCdImage(); }

    // Before it is shown: the window as created; the device probe waits
    // until the window is on screen or something needs it.
    void componentsAsCreated()
    {
        TfrmPrincipal w;
        QCOMPARE(w.windowTitle(), kTitle);
        QCOMPARE(w.objectName(), QStringLiteral("frmPrincipal"));
        QCOMPARE(sonarium::ui::frmPrincipal, &w);
        QCOMPARE(w.font().family(), QStringLiteral("System"));
        QCOMPARE(w.font().pixelSize(), 13);
        QVERIFY(!w.Pantalla->isVisible());
        QVERIFY(w.Pantalla->isHidden());
        QCOMPARE(w.Pantalla->geometry(), QRect(24, 32, 17, 17));
        QVERIFY(!w.ActualizandoPosicion);
        QVERIFY(!w.SondeoHecho());
        QVERIFY(!w.Control->IsOpen());
        // The probe leaves no device open and the CD type chosen.
        w.AsegurarSondeo();
        QVERIFY(w.SondeoHecho());
        QVERIFY(!w.Control->IsOpen());
        QCOMPARE(w.Control->DeviceType(), dtCDAudio);
    }

    void windowAfterStartUp()
    {
        auto w = startWindow();
        // Client area and where it sits: centred on the screen.
        QCOMPARE(w->Client->size(), QSize(383, 89));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint offCentre = w->frameGeometry().center() - screen.center();
        QVERIFY2(std::abs(offCentre.x()) <= 2 && std::abs(offCentre.y()) <= 2,
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 on a %5x%6 screen")
                                .arg(w->frameGeometry().x())
                                .arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width())
                                .arg(w->frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height())));
        QCOMPARE(w->Width(), w->frameGeometry().width());
        QCOMPARE(w->Height(), w->frameGeometry().height());
        QVERIFY(w->mnuMenu->isVisible());
        QCOMPARE(w->menuBar(), w->mnuMenu);

        // Every component where the layout puts it.
        QCOMPARE(w->bb->geometry(), QRect(0, 0, 383, 26));
        QCOMPARE(w->ToolBar1->parentWidget(), w->bb);
        QCOMPARE(w->ToolBar1->geometry(), QRect(9, 0, 370, 25));
        QCOMPARE(w->PB->parentWidget(), w->Client);
        QCOMPARE(w->PB->geometry(), QRect(0, 27, 383, 62));
        QCOMPARE(w->Panel2->parentWidget(), w->PB);
        QCOMPARE(w->Panel2->geometry(), QRect(0, 0, 383, 21));
        QCOMPARE(w->Posicion->parentWidget(), w->Panel2);
        QCOMPARE(w->Posicion->geometry(), QRect(0, 0, 383, 21));
        QCOMPARE(w->BE->parentWidget(), w->PB);
        QCOMPARE(w->BE->geometry(), QRect(0, 43, 383, 19));
        QCOMPARE(w->LWEB->parentWidget(), w->PB);
        QCOMPARE(w->LWEB->geometry(), QRect(262, 26, 118, 13));
        QCOMPARE(w->Control->parentWidget(), w->PB);
        QCOMPARE(w->Control->geometry(), QRect(2, 23, 253, 20));
        // The first resize fitted the video panel into the one pixel left.
        QVERIFY(w->Pantalla->isVisible());
        QCOMPARE(w->ClientLayout->align(w->Pantalla), sonarium::vcl::alClient);
        QCOMPARE(w->Pantalla->geometry(), QRect(0, 26, 383, 1));
        QCOMPARE(w->Control->Display(), static_cast<QWidget*>(w->Pantalla));

        // The web-address label.
        QCOMPARE(w->LWEB->text(), QStringLiteral("velmoraz.example"));
        QVERIFY(w->LWEB->alignment() & Qt::AlignRight);
        QCOMPARE(w->LWEB->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(w->LWEB->font().pixelSize(), 11);
        QCOMPARE(w->LWEB->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(w->LWEB->cursor().shape(), Qt::PointingHandCursor);
        // The window's background is the button face.
        QCOMPARE(w->palette().color(QPalette::Window), w->palette().color(QPalette::Button));

        // The media player component.
        QCOMPARE(w->Control->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(w->Control->toolTip().isEmpty());
        QCOMPARE(w->Control->VisibleButtons(), TButtonSet::All());
        QCOMPARE(w->Control->ColoredButtons(), TButtonSet::All());
        QCOMPARE(w->Control->EnabledButtons(), TButtonSet());  // nothing open yet
        QVERIFY(w->Control->AutoEnable());
        QVERIFY(!w->Control->AutoOpen());
        QVERIFY(w->Control->AutoRewind());
        QVERIFY(!w->Control->Shareable());
        QVERIFY(w->Control->FileName().isEmpty());
        QVERIFY(!w->Control->IsOpen());

        // The position bar.
        QVERIFY(!w->Posicion->isEnabled());
        QCOMPARE(w->Posicion->orientation(), Qt::Horizontal);
        QCOMPARE(w->Posicion->Min(), 0);
        QCOMPARE(w->Posicion->Max(), 100);
        QCOMPARE(w->Posicion->Position(), 0);
        QCOMPARE(w->Posicion->SmallChange(), 1);
        QCOMPARE(w->Posicion->LargeChange(), 1);
        QCOMPARE(w->Posicion->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(w->Posicion->toolTip().isEmpty());

        // The status bar: three empty panels, hints in the first.
        QCOMPARE(w->BE->PanelCount(), 3);
        const int widths[] = {180, 90, 50};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(w->BE->Panel(i)->width(), widths[i]);
            QVERIFY(w->BE->PanelText(i).isEmpty());
            QVERIFY(w->BE->Panel(i)->isVisible());
        }
        QVERIFY(w->BE->AutoHint());
        QVERIFY(w->BE->currentMessage().isEmpty());

        // The tool bar.
        QVERIFY(!w->ToolBar1->isMovable());
        QCOMPARE(w->ToolBar1->iconSize(), QSize(16, 16));

        // Non-visual components.
        QVERIFY(!w->EventoPosicion->isActive());
        QCOMPARE(w->EventoPosicion->interval(), 10);
        QVERIFY(w->AbrirArchivo->Title().isEmpty());
        QVERIFY(w->AbrirArchivo->InitialDir().isEmpty());
        QCOMPARE(w->ImageList1->Count(), 8);
        QCOMPARE(w->ImageList1->Size(), QSize(16, 16));
        QSet<QString> distinct;
        for (int i = 0; i < 8; ++i) {
            QVERIFY(!w->ImageList1->Image(i).isNull());
            distinct << imageBytes(w->ImageList1->Image(i));
        }
        QCOMPARE(distinct.size(), 8);

        // With every kind present, the probe hid nothing.
        for (QAction* entry : {w->OpcionSonido, w->OpcionAudioCD, w->OpcionMIDI, w->OpcionVideoAVI})
            QVERIFY(entry->isVisible());
    }

    void commands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<int>("image");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("autoCheck");
        auto row = [](const char* name, const char* caption, const char* hint, QKeySequence key, int image,
                      bool enabled, bool checked, bool autoCheck) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << QString::fromUtf8(hint)
                                << key << image << enabled << checked << autoCheck;
        };
        row("ActSonido", "Sonido...", "Abre wav, mp3, ...", QKeySequence(Qt::Key_F2), 3, true, false, false);
        row("ActCDAudio", "CD audio", "CD de música", QKeySequence(Qt::Key_F4), 0, true, false, false);
        row("ActVideo", "Vídeo...", "Abre mov, mpeg, avi, ...", QKeySequence(Qt::Key_F6), 1, true, false, false);
        row("ActMIDI", "MIDI...", "Abre MIDI", QKeySequence(Qt::Key_F5), 2, true, false, false);
        row("ActAbrir", "Abrir...", "Abrir archivo multimedia", QKeySequence(Qt::Key_F7), 4, true, false, false);
        row("ActSalir", "Salir", "Cierra el reproductor", QKeySequence(Qt::Key_F10), 5, true, false, false);
        row("ActGuardarCambios", "Guardar cambios", "Guarda los cambios efectuados",
            QKeySequence(Qt::CTRL | Qt::Key_G), 6, false, false, false);
        row("ActVerControles", "Controles", "Muestra/Oculta los controles", QKeySequence(Qt::Key_F8), -1, true, true,
            false);
        row("ActVerBarra", "Barra de herramientas", "Muestra/Oculta la barra de herramientas",
            QKeySequence(Qt::Key_F9), -1, true, true, false);
        row("ActPantallaCompleta", "Pantalla completa", "Muestra la vista a pantalla completa",
            QKeySequence(Qt::Key_F11), 7, true, false, false);
        row("ActSiempreEncima", "Siempre encima", "Ventana siempre encima", QKeySequence(Qt::Key_F12), -1, true,
            false, false);
        row("ActOcultarMenu", "Menú", "Oculta el menú", QKeySequence(), -1, true, true, false);
        row("ActVerBarraTitulo", "Barra de título", "Muestra/Oculta la barra de título", QKeySequence(), -1, true,
            false, true);
    }

    void commands()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QKeySequence, shortcut);
        QFETCH(int, image);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        QFETCH(bool, autoCheck);
        TfrmPrincipal w;
        TAction* a = command(&w, name);
        QVERIFY(a);
        QCOMPARE(a->Caption(), caption);
        QCOMPARE(a->Hint(), hint);
        QCOMPARE(a->ShortCut(), shortcut);
        QCOMPARE(a->ImageIndex(), image);
        QCOMPARE(a->Images(), w.ImageList1);
        if (image >= 0)
            QCOMPARE(imageBytes(a->Image()), imageBytes(w.ImageList1->Image(image)));
        else
            QVERIFY(a->Image().isNull());
        QCOMPARE(a->Enabled(), enabled);
        QCOMPARE(a->Checked(), checked);
        QCOMPARE(a->AutoCheck(), autoCheck);
        // The window carries the shortcut, in the state of its command.
        QVERIFY(w.actions().contains(a->ShortcutAction()));
        QCOMPARE(a->ShortcutAction()->isEnabled(), enabled);
    }

    void commandListOrder()
    {
        TfrmPrincipal w;
        QStringList names;
        for (TAction* a : w.findChildren<TAction*>(QString(), Qt::FindDirectChildrenOnly))
            names << a->objectName();
        QCOMPARE(names, (QStringList{"ActSonido", "ActCDAudio", "ActVideo", "ActMIDI", "ActAbrir", "ActSalir",
                                     "ActGuardarCambios", "ActVerControles", "ActVerBarra", "ActPantallaCompleta",
                                     "ActSiempreEncima", "ActOcultarMenu", "ActVerBarraTitulo"}));
        QCOMPARE(w.ActSonido, command(&w, "ActSonido"));
        QCOMPARE(w.ActVerBarraTitulo, command(&w, "ActVerBarraTitulo"));
    }

    void mainMenu()
    {
        TfrmPrincipal w;
        QStringList top;
        for (QAction* a : w.mnuMenu->actions())
            top << a->text();
        QCOMPARE(top, (QStringList{"Archivo", "&Dispositivo", "Ver"}));
        QCOMPARE(menuOutline(w.mnuMenu->actions()),
                 (QStringList{"Archivo/ActAbrir", "Archivo/ActGuardarCambios", "Archivo/-", "Archivo/ActSalir",
                              "&Dispositivo/ActSonido", "&Dispositivo/ActCDAudio", "&Dispositivo/ActMIDI",
                              "&Dispositivo/-", "&Dispositivo/ActVideo", "Ver/ActVerControles", "Ver/ActOcultarMenu",
                              "Ver/ActVerBarra", "Ver/ActVerBarraTitulo", "Ver/-", "Ver/ActSiempreEncima",
                              "Ver/ActPantallaCompleta", "Ver/-", "Ver/Zoom/Aumentar", "Ver/Zoom/Disminuir"}));
        QCOMPARE(w.Dispositivo1->title(), QStringLiteral("&Dispositivo"));
        QCOMPARE(w.OpcionSonido->Action(), w.ActSonido);
        QCOMPARE(w.OpcionAudioCD->Action(), w.ActCDAudio);
        QCOMPARE(w.OpcionMIDI->Action(), w.ActMIDI);
        QCOMPARE(w.OpcionVideoAVI->Action(), w.ActVideo);
        QVERIFY(!w.Aumentar1->Action());
        QVERIFY(!w.Disminuir1->Action());
        // Entries show their command: caption, shortcut as the entry's own
        // (not text after a tab), image, check, state.
        QCOMPARE(w.OpcionSonido->text(), QStringLiteral("Sonido..."));
        QCOMPARE(w.OpcionSonido->shortcut(), QKeySequence(Qt::Key_F2));
        QVERIFY(!w.OpcionSonido->icon().isNull());
        const QList<QAction*> archivo = w.mnuMenu->actions()[0]->menu()->actions();
        QCOMPARE(archivo[1]->text(), QStringLiteral("Guardar cambios"));
        QCOMPARE(archivo[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QVERIFY(!archivo[1]->isEnabled());
        const QList<QAction*> ver = w.mnuMenu->actions()[2]->menu()->actions();
        QCOMPARE(ver[0]->text(), QStringLiteral("Controles"));
        QCOMPARE(ver[0]->shortcut(), QKeySequence(Qt::Key_F8));
        QVERIFY(ver[0]->isChecked());
        QCOMPARE(ver[1]->text(), QStringLiteral("Menú"));
        QVERIFY(ver[1]->shortcut().isEmpty());
        QVERIFY(ver[1]->isChecked());
        QVERIFY(!ver[3]->isChecked());
    }

    // What "&Dispositivo" draws once the probe has hidden entries: the
    // separator stays, also when it would be the menu's first line.
    void deviceMenuAsDrawn_data()
    {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("drawn");
        QTest::newRow("nothing hidden") << QStringList{}
                                        << QStringList{"Sonido...", "CD audio", "MIDI...", "-", "Vídeo..."};
        QTest::newRow("no CD") << QStringList{"CD audio"} << QStringList{"Sonido...", "MIDI...", "-", "Vídeo..."};
        QTest::newRow("only Vídeo... left") << QStringList{"Sonido...", "CD audio", "MIDI..."}
                                            << QStringList{"-", "Vídeo..."};
        QTest::newRow("every probe failed") << QStringList{"Sonido...", "CD audio", "MIDI...", "Vídeo..."}
                                            << QStringList{"-"};
    }

    void deviceMenuAsDrawn()
    {
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, drawn);
        auto w = startWindow();
        for (QAction* entry : {w->OpcionSonido, w->OpcionAudioCD, w->OpcionMIDI, w->OpcionVideoAVI})
            entry->setVisible(!hidden.contains(entry->text()));
        // Opened as a user opens it: Alt+D.
        QTest::keyClick(w.get(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(w->Dispositivo1->isVisible());
        // The lines the menu has room for, top to bottom.
        QList<QPair<int, QString>> lines;
        for (QAction* a : w->Dispositivo1->actions()) {
            const QRect box = w->Dispositivo1->actionGeometry(a);
            if (a->isVisible() && box.height() > 0)
                lines.append({box.top(), a->isSeparator() ? QStringLiteral("-") : a->text()});
        }
        std::sort(lines.begin(), lines.end());
        QStringList shown;
        for (const auto& line : lines)
            shown << line.second;
        QCOMPARE(shown, drawn);
        w->Dispositivo1->close();
    }

    void contextMenu()
    {
        TfrmPrincipal w;
        QCOMPARE(menuOutline(w.PopupMenu1->actions()),
                 (QStringList{"Ver/ActVerControles", "Ver/ActOcultarMenu", "Ver/ActVerBarra", "Ver/ActVerBarraTitulo",
                              "Ver/-", "Ver/ActSiempreEncima", "Ver/ActPantallaCompleta", "-", "Archivo/ActAbrir",
                              "Archivo/ActGuardarCambios", "-", "ActMIDI", "ActCDAudio", "ActSonido", "ActVideo", "-",
                              "ActSalir"}));
        // A checked command shows in both menus at once.
        w.ActSiempreEncima->SetChecked(true);
        for (QMenu* m : {w.mnuMenu->actions()[2]->menu(), w.PopupMenu1->actions()[0]->menu()})
            QVERIFY(m->actions()[5]->isChecked());
        w.ActSiempreEncima->SetChecked(false);
        for (QMenu* m : {w.mnuMenu->actions()[2]->menu(), w.PopupMenu1->actions()[0]->menu()})
            QVERIFY(!m->actions()[5]->isChecked());
    }

    // A right click anywhere in the window opens the context menu, and
    // nothing else: no menu of a child's own (the scroll bar's), no seek,
    // and the web label does not open its address.
    void rightClickOpensTheContextMenu_data()
    {
        QTest::addColumn<QString>("where");
        for (const char* where :
             {"tool bar band", "tool bar", "tool button", "disabled tool button", "web label",
              "disabled transport button", "enabled transport button", "position bar disabled",
              "position bar enabled", "position bar enabled, its arrow", "status bar panel", "status bar",
              "empty client area", "video panel with a video", "menu bar detached: band"})
            QTest::newRow(where) << QString::fromLatin1(where);
    }

    void rightClickOpensTheContextMenu()
    {
        QFETCH(QString, where);
        MessageBoxWatch boxes;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });
        auto w = startWindow();
        if (where.startsWith("menu bar detached")) {
            QVERIFY(w->ActOcultarMenu->Execute());
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
        }
        if (where == "enabled transport button" || where.startsWith("position bar enabled")) {
            QTest::keyClick(w.get(), Qt::Key_F4);
            QVERIFY(w->Control->EnabledButtons().Contains(btPlay));
        }
        if (where.startsWith("position bar enabled")) {
            // The bar is usable once it has moved.
            w->Posicion->SetPosition(6);
            QVERIFY(w->Posicion->isEnabled());
        }
        if (where == "empty client area") {
            // Without controls and tool bar the panel takes the client area.
            QTest::keyClick(w.get(), Qt::Key_F8);
            QTest::keyClick(w.get(), Qt::Key_F9);
            QVERIFY(w->Pantalla->height() > 50);
        }
        if (where == "video panel with a video") {
            w->Control->SetFileName(mediaPath(kClipAvi.name));
            w->Control->SetDeviceType(dtAutoSelect);
            w->AbrirMedio();
            QVERIFY(w->Control->HasVideo());
            QTRY_VERIFY_WITH_TIMEOUT(panelShows(w->Pantalla, QColor(kVideoColour.r, kVideoColour.g, kVideoColour.b), 12),
                                     8000);
        }
        const int position = w->Posicion->Position();
        TToolButton* open = nullptr;
        TToolButton* save = nullptr;
        for (auto* button : w->ToolBar1->findChildren<TToolButton*>()) {
            if (button->Action() == w->ActAbrir)
                open = button;
            if (button->Action() == w->ActGuardarCambios)
                save = button;
        }
        QVERIFY(open && save && !save->isEnabled());
        QWidget* target = where.contains("band")                    ? w->bb
                          : where == "tool bar"                      ? static_cast<QWidget*>(w->ToolBar1)
                          : where == "tool button"                   ? static_cast<QWidget*>(open)
                          : where == "disabled tool button"          ? static_cast<QWidget*>(save)
                          : where == "web label"                     ? static_cast<QWidget*>(w->LWEB)
                          : where == "disabled transport button"     ? w->Control->Bar()->Button(btStop)
                          : where == "enabled transport button"      ? w->Control->Bar()->Button(btPlay)
                          : where.startsWith("position bar")         ? static_cast<QWidget*>(w->Posicion)
                          : where == "status bar panel"              ? static_cast<QWidget*>(w->BE->Panel(1))
                          : where == "status bar"                    ? static_cast<QWidget*>(w->BE)
                                                                     : static_cast<QWidget*>(w->Pantalla);
        QVERIFY(target->isVisible());
        QPoint local = target->rect().center();
        if (where.contains("band") || where == "tool bar")
            local = QPoint(target->width() - 4, 12);  // right of the last tool button
        else if (where == "status bar")
            local = QPoint(target->width() - 8, target->height() / 2);  // right of the panels
        else if (where.endsWith("its arrow"))
            local = QPoint(target->width() - 5, target->height() / 2);
        const QPoint at = target->mapToGlobal(local);
        QWidget* hit = w->childAt(w->mapFromGlobal(at));
        // A widget that lets the mouse through leaves the point to its parent.
        const bool passesMouse = target->testAttribute(Qt::WA_TransparentForMouseEvents);
        QVERIFY2(hit == target || target->isAncestorOf(hit) || (passesMouse && hit == target->parentWidget()),
                 qPrintable(hit ? hit->metaObject()->className() : "none"));
        // Through the X server, as a mouse does: the context menu event is
        // made from the real button press.
        // Every menu that comes up is noted; another than the context menu
        // is closed at once, as it may run a loop of its own.
        QList<QMenu*> shown;
        QStringList names;  // the menus may be gone by the time they are compared
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* menu = qobject_cast<QMenu*>(top);
                if (!menu || !menu->isVisible() || shown.contains(menu))
                    continue;
                shown << menu;
                names << (menu == w->PopupMenu1 ? QStringLiteral("PopupMenu1") : QStringLiteral("another menu"));
                if (menu != w->PopupMenu1)
                    menu->close();
            }
        });
        watch.start();
        QProcess::execute(QStringLiteral("xdotool"),
                          {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 3000);
        // Time for a second menu to come, if one were coming.
        QTest::qWait(200);
        watch.stop();
        QCOMPARE(names, QStringList{"PopupMenu1"});
        QVERIFY(w->PopupMenu1->isVisible());
        QVERIFY((w->PopupMenu1->pos() - at).manhattanLength() < 30);
        // Closed as a user closes it, so that the toolkit's own record of
        // the click is let go as it would be.
        QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape"});
        QTRY_VERIFY(!w->PopupMenu1->isVisible());
        QCOMPARE(w->Posicion->Position(), position);
        QVERIFY(catcher.urls.isEmpty());
        QCOMPARE(boxes.seen().size(), 0);
    }

    // A right click soon after another at the same point is a double click
    // to the toolkit, whatever happened in between: the press brings the menu
    // up, and the double click made of that same press lands on the menu's
    // corner. The menu stays, as after a slower click.
    void quickSecondRightClickKeepsTheContextMenu()
    {
        MessageBoxWatch boxes;
        // However slow this machine, the two clicks are one double click.
        QStyleHints* hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        hints->setMouseDoubleClickInterval(5000);
        auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
        auto w = startWindow();
        const QPoint at = w->bb->mapToGlobal(QPoint(w->bb->width() - 4, 12));
        // Right click, Escape, right click again.
        QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                                      "click", "3", "sleep", "0.2", "key", "Escape", "sleep", "0.2",
                                                      "click", "3"});
        QTRY_VERIFY(w->PopupMenu1->isVisible());
        // Time for the second click's release, or anything else, to close it.
        QTest::qWait(300);
        QVERIFY(w->PopupMenu1->isVisible());
        QVERIFY((w->PopupMenu1->pos() - at).manhattanLength() < 30);
        QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape"});
        QTRY_VERIFY(!w->PopupMenu1->isVisible());
        QCOMPARE(boxes.seen().size(), 0);
    }

    void toolBar()
    {
        auto w = startWindow();
        QCOMPARE(toolBarOutline(w->ToolBar1),
                 (QStringList{"ActAbrir", "ActGuardarCambios", "|8", "ActSonido", "ActCDAudio", "ActMIDI", "|8",
                              "ActVideo", "|8", "ActPantallaCompleta", "|8", "ActSalir"}));
        for (auto* button : w->ToolBar1->findChildren<TToolButton*>()) {
            QVERIFY(button->isVisible());
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(button->autoRaise());
            QCOMPARE(button->toolTip(), button->Action()->Hint());
            QCOMPARE(button->isEnabled(), button->Action()->Enabled());
            QCOMPARE(imageBytes(button->icon()), imageBytes(button->Action()->Image()));
            // Inside the band's height.
            QVERIFY(button->mapTo(w->bb, QPoint(0, button->height())).y() <= 26);
        }
        // Left to right within the tool bar's width.
        int right = 0;
        for (auto* button : w->ToolBar1->findChildren<TToolButton*>()) {
            QVERIFY(button->x() >= right);
            right = button->geometry().right();
        }
        QVERIFY(right < 370);
    }

    // Resting on a control shows its hint in panel 0; leaving it clears it.
    void hints()
    {
        auto w = startWindow();
        auto* open = w->ToolBar1->findChildren<TToolButton*>().first();
        QTest::mouseMove(open, open->rect().center());
        QTRY_COMPARE(w->BE->PanelText(0), QStringLiteral("Abrir archivo multimedia"));
        QTest::mouseMove(w->Client, QPoint(300, 5));
        QTRY_COMPARE(w->BE->PanelText(0), QString());
        QVERIFY(w->BE->PanelText(1).isEmpty());
    }

    // What each shortcut does, with the menu bar attached and detached,
    // and with a main-menu entry hidden.
    void shortcuts_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("menu");  // "attached", "detached", "entry hidden"
        QTest::addColumn<QString>("effect");
        for (const char* menu : {"attached", "detached", "entry hidden", "menu bar has the keyboard"}) {
            auto row = [menu](const char* name, QKeySequence key, const char* effect) {
                QTest::newRow(qPrintable(QStringLiteral("%1, menu %2").arg(name, menu)))
                    << key << QString::fromLatin1(menu) << QString::fromUtf8(effect);
            };
            row("F2", QKeySequence(Qt::Key_F2), "dialog:Archivos de audio (*.wav)|Archivos MP3|Todos los archivos (*.*)");
            row("F5", QKeySequence(Qt::Key_F5), "dialog:Archivos MIDI (*.mid)|Todos los archivos (*.*)");
            row("F7", QKeySequence(Qt::Key_F7),
                "dialog:Todos los archivos (*.*)|Archivos de audio (*.wav)|Archivos MIDI (*.mid)|"
                "Archivos de vídeo (*.avi)|Archivos mpeg|Archivos movie|Archivos MP3");
            row("F4", QKeySequence(Qt::Key_F4), "cd");
            row("Ctrl+G", QKeySequence(Qt::CTRL | Qt::Key_G), "nothing");
            row("F8", QKeySequence(Qt::Key_F8), "controls hidden");
            row("F9", QKeySequence(Qt::Key_F9), "tool bar hidden");
            row("F10", QKeySequence(Qt::Key_F10), "closed");
        }
    }

    void shortcuts()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, menu);
        QFETCH(QString, effect);
        MessageBoxWatch boxes;
        auto w = startWindow();
        if (menu == "detached") {
            QVERIFY(w->ActOcultarMenu->Execute());
            QVERIFY(!w->mnuMenu->isVisible());
        } else if (menu == "entry hidden") {
            // As the probe does for a kind the machine lacks.
            for (QAction* entry : {w->OpcionSonido, w->OpcionAudioCD, w->OpcionMIDI, w->OpcionVideoAVI})
                entry->setVisible(false);
        }
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (menu == "menu bar has the keyboard") {
            // As after Alt: the entries' own bindings and the window's match
            // the same key, and it must still run once.
            w->mnuMenu->setFocus(Qt::MenuBarFocusReason);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->mnuMenu));
        }
        const QString caption = w->windowTitle();
        DialogAnswer cancel{QString()};
        QTest::keySequence(w.get(), key);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        if (effect.startsWith("dialog:")) {
            QVERIFY(cancel.answered());
            QCOMPARE(cancel.filtersShown().join('|'), effect.mid(7));
            QCOMPARE(w->windowTitle(), caption);
            QVERIFY(!w->Control->IsOpen());
        } else {
            QVERIFY(!cancel.answered());
        }
        if (effect == "cd") {
            QVERIFY(w->Control->IsOpen());
            QCOMPARE(w->BE->PanelText(1), QStringLiteral("3 canciones"));
        } else {
            QVERIFY(!w->Control->IsOpen());
        }
        QCOMPARE(w->PB->isHidden(), effect == "controls hidden");
        QCOMPARE(w->bb->isHidden(), effect == "tool bar hidden");
        QCOMPARE(w->isVisible(), effect != "closed");
        QVERIFY(!w->ActGuardarCambios->Enabled());
        QCOMPARE(boxes.seen().size(), 0);
    }

    // The two zoom entries say they are not available and change nothing.
    void zoomEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("Aumentar") << "Aumentar";
        QTest::newRow("Disminuir") << "Disminuir";
    }

    void zoomEntries()
    {
        QFETCH(QString, entry);
        MessageBoxWatch boxes;
        auto w = startWindow();
        const QRect before = w->geometry();
        const QRect panel = w->Pantalla->geometry();
        TMenuItem* item = entry == "Aumentar" ? w->Aumentar1 : w->Disminuir1;
        QCOMPARE(item->text(), entry);
        item->trigger();
        QTRY_COMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen()[0].title, kTitle);
        QCOMPARE(boxes.seen()[0].text, QStringLiteral("No disponible"));
        QCOMPARE(w->geometry(), before);
        QCOMPARE(w->Pantalla->geometry(), panel);
        QCOMPARE(w->windowTitle(), kTitle);
    }

    // A click on the label hands its own text to the desktop's handler.
    void webAddressLabel()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        auto w = startWindow();
        QTest::mouseClick(w->LWEB, Qt::LeftButton, {}, w->LWEB->rect().center());
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://velmoraz.example"))});
    }
};

SONARIUM_PROGRAM_TEST_MAIN(MainWindowTest)

#include "test_main_window.moc"
