// The component library in the test desktop: commands and their linked
// entries, shortcuts, hints, the scroll bar, the status bar, the default
// error report, the open dialog's filters, web addresses and the video
// panel.

#include "action.h"
#include "application.h"
#include "program_test_main.h"
#include "url_catcher.h"
#include "exception.h"
#include "menu_item.h"
#include "message_box.h"
#include "message_box_watch.h"
#include "open_dialog.h"
#include "open_url.h"
#include "screen.h"
#include "scroll_bar.h"
#include "status_bar.h"
#include "tool_button.h"
#include "video_panel.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QPushButton>
#include <QDesktopServices>
#include <QStyle>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QAbstractButton>
#include <QMessageBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

using namespace sonarium::vcl;
using sonarium::test::MessageBoxWatch;
using sonarium::test::UrlCatcher;

namespace {

// Title expected on message boxes, from ShowMessage as well as from the error report. The tests
// compare it whole, and shortMessageShowsWholeTitle measures its width, so a new title has to be
// entered here too.
const QString kTitle = QStringLiteral("Velmoraz - Sonarium");

// A main window with a command shown in the main menu, in a context menu
// and on a tool bar, and a status bar with hints.
struct Form {
    // Form deletes none of the pointers below. The menu bar, the popup and the tool bar are
    // children of the window and go with it, so a pointer must not be used after its owner has
    // been deleted.
    QMainWindow window;
    QMenu* fileMenu;
    QMenu* popup;
    TAction* action;
    TMenuItem* mainEntry;
    TMenuItem* popupEntry;
    TMenuItem* plainEntry;
    TToolButton* button;
    TStatusBar* status;
    // The command's handler adds one entry here and one to checkedInHandler on each run, so the
    // two lists stay the same length. Tests that replace OnExecute leave both untouched.
    QStringList ran;
    QList<bool> checkedInHandler;

    Form()
    {
        fileMenu = window.menuBar()->addMenu(QStringLiteral("Ver"));
        popup = new QMenu(&window);
        action = new TAction(&window, QStringLiteral("ActVerControles"));
        action->SetCaption(QStringLiteral("Controles"));
        action->SetHint(QStringLiteral("Muestra/Oculta los controles"));
        action->SetShortCut(Qt::Key_F8);
        // The check is read inside the handler, so a test can tell whether it was flipped before
        // the handler ran or after. The lambda holds this, so the Form has to stay where it was
        // built.
        action->OnExecute = [this] {
            ran << QStringLiteral("Controles");
            checkedInHandler << action->Checked();
        };
        mainEntry = new TMenuItem(fileMenu, action);
        plainEntry = new TMenuItem(fileMenu, QStringLiteral("Aumentar"));
        popupEntry = new TMenuItem(popup, action);
        auto* toolBar = window.addToolBar(QStringLiteral("Herramientas"));
        button = new TToolButton(toolBar, action);
        toolBar->addWidget(button);

        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        // The stretch pushes the status bar to the bottom and leaves the upper part of the central
        // widget empty. The hint test parks the pointer there, at (10, 10), to be over something
        // without a hint.
        layout->addStretch();
        status = new TStatusBar;
        // The three widths add up to 320 and fit in the window's 500. hintsReachPanelZero expects
        // exactly these numbers.
        status->SetPanels({180, 90, 50});
        status->SetAutoHint(true);
        layout->addWidget(status);
        window.setCentralWidget(central);
        window.resize(500, 250);
        // Showing and activating are requests that the window system answers later. A test that
        // sends keys waits for the active window first, because Qt runs shortcuts for the active
        // window.
        window.show();
        window.activateWindow();
    }
};

// Moves the pointer to a point in w's own coordinates and runs the events already waiting. A hint
// may still arrive later, so callers poll the panel with QTRY_COMPARE instead of reading it once.
void hover(QWidget* w, QPoint at)
{
    QTest::mouseMove(w, at);
    QCoreApplication::processEvents();
}

}  // namespace

// QTest runs each private slot as a test. A slot whose name ends in _data fills the table for the
// slot it is named after, which then runs once per row and reads the columns with QFETCH. The
// tests build their own widgets, so they do not lean on each other's state.
class ComponentsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. The name differs from kTitle, so a box that took its title from
    // the application name would fail the comparisons.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("test")); }

    // Only an auto-check command flips its own check, before its handler;
    // a plain one keeps it, whichever way it was run.
    void runningACommandAndItsCheck_data()
    {
        // Five routes times four starting states give 20 rows. The expected check is the opposite
        // of the start for an auto-check command and the start itself for a plain one, whatever
        // the route.
        QTest::addColumn<bool>("autoCheck");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("checkedAfter");
        for (const char* route : {"menu", "popup", "shortcut", "button", "execute"}) {
            // The column holds a QString while route is a const char*; QTest converts it when it
            // is streamed into the row. The route is also part of the row name, which keeps the
            // names distinct.
            QTest::newRow(qPrintable(QStringLiteral("auto-check, unchecked, %1").arg(route)))
                << true << false << route << true;
            QTest::newRow(qPrintable(QStringLiteral("auto-check, checked, %1").arg(route)))
                << true << true << route << false;
            QTest::newRow(qPrintable(QStringLiteral("plain, checked, %1").arg(route))) << false << true << route << true;
            QTest::newRow(qPrintable(QStringLiteral("plain, unchecked, %1").arg(route)))
                << false << false << route << false;
        }
    }

    void runningACommandAndItsCheck()
    {
        QFETCH(bool, autoCheck);
        QFETCH(bool, checked);
        QFETCH(QString, route);
        QFETCH(bool, checkedAfter);
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.action->SetAutoCheck(autoCheck);
        f.action->SetChecked(checked);
        // Each branch runs the command once, by a linked entry, by the key, by the button or by a
        // direct call. An unknown route name would fall through to Execute, so the names must
        // match those in the data slot.
        if (route == "menu")
            f.mainEntry->trigger();
        else if (route == "popup")
            f.popupEntry->trigger();
        else if (route == "shortcut")
            QTest::keyClick(&f.window, Qt::Key_F8);
        else if (route == "button")
            QTest::mouseClick(f.button, Qt::LeftButton);
        else
            QVERIFY(f.action->Execute());
        // Exactly one run is expected. Two flips would cancel out: an unchecked auto-check command
        // would go true and then false again, so the check in the handler and the check afterwards
        // are compared separately.
        QCOMPARE(f.ran, QStringList{"Controles"});
        QCOMPARE(f.checkedInHandler, QList<bool>{checkedAfter});
        QCOMPARE(f.action->Checked(), checkedAfter);
        // A checkable QAction flips its own check when triggered, apart from the command. In the
        // row "plain, checked, menu" the entry must therefore end up checked again, in step with
        // the command, and not stay flipped.
        QCOMPARE(f.mainEntry->isChecked(), checkedAfter);
        QCOMPARE(f.popupEntry->isChecked(), checkedAfter);
    }

    void aDisabledCommandDoesNothing()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Auto-check is on so that the last line means something: the check staying false shows
        // that a disabled command skips the flip as well as the handler.
        f.action->SetAutoCheck(true);
        f.action->SetEnabled(false);
        QVERIFY(!f.action->Execute());
        QTest::keyClick(&f.window, Qt::Key_F8);
        f.mainEntry->trigger();
        QTest::mouseClick(f.button, Qt::LeftButton);
        QVERIFY(f.ran.isEmpty());
        QVERIFY(!f.action->Checked());
    }

    // Every change of the command shows at once on every linked entry.
    void linkedEntriesFollow()
    {
        Form f;
        // The shortcut is the entry's own key binding, not text after a tab.
        QCOMPARE(f.mainEntry->text(), QStringLiteral("Controles"));
        QCOMPARE(f.mainEntry->shortcut(), QKeySequence(Qt::Key_F8));
        // Qt can leave shortcuts out of context menus, so the popup's entry has to ask for its key
        // to be shown.
        QVERIFY(f.popupEntry->isShortcutVisibleInContextMenu());
        QCOMPARE(f.mainEntry->statusTip(), QStringLiteral("Muestra/Oculta los controles"));
        QCOMPARE(f.button->toolTip(), QStringLiteral("Muestra/Oculta los controles"));
        // The command is neither auto-check nor checked at this point, so its entry offers no
        // check. SetChecked(true) below has to make it show one.
        QVERIFY(!f.mainEntry->isCheckable());

        f.action->SetChecked(true);
        QVERIFY(f.mainEntry->isChecked());
        QVERIFY(f.popupEntry->isChecked());
        QVERIFY(!f.button->isChecked());  // tool buttons show no check

        f.action->SetEnabled(false);
        QVERIFY(!f.mainEntry->isEnabled());
        QVERIFY(!f.popupEntry->isEnabled());
        QVERIFY(!f.button->isEnabled());
        // Enabling again is tested as well as disabling, since an entry that followed in one
        // direction alone would stay grey.
        f.action->SetEnabled(true);
        QVERIFY(f.mainEntry->isEnabled() && f.popupEntry->isEnabled() && f.button->isEnabled());

        f.action->SetCaption(QStringLiteral("Mandos"));
        f.action->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_G));
        QCOMPARE(f.popupEntry->text(), QStringLiteral("Mandos"));
        QCOMPARE(f.popupEntry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QCOMPARE(f.button->text(), QStringLiteral("Mandos"));

        TImageList images;
        QPixmap red(16, 16);
        red.fill(Qt::red);
        images.Add(QIcon(red));
        f.action->SetImages(&images);
        f.action->SetImageIndex(0);
        QVERIFY(!f.mainEntry->icon().isNull());
        QVERIFY(!f.button->icon().isNull());
        // The centre pixel shows that the button carries the picture at index 0 of the list, not
        // just some icon that is not null.
        QCOMPARE(f.button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    }

    // The shortcut belongs to the window, not to the menu bar or an entry.
    void shortcutsWithoutTheMenuBar()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Qt switches off the shortcut of a hidden action. If the key hung on this entry, F8 would
        // now be dead, so the run counted below shows that the key is bound elsewhere.
        f.mainEntry->setVisible(false);
        QTest::keyClick(&f.window, Qt::Key_F8);
        QCOMPARE(f.ran.size(), 1);
        QVERIFY(f.popupEntry->isVisible());

        // Deleting the menu bar deletes fileMenu with it, so f.fileMenu must not be used from here
        // on. The command and its key have to survive, and the count goes from 1 to 2.
        delete f.window.menuBar();
        QVERIFY(!f.window.findChild<QMenuBar*>());
        QTest::keyClick(&f.window, Qt::Key_F8);
        QCOMPARE(f.ran.size(), 2);
        f.action->SetEnabled(false);
        QTest::keyClick(&f.window, Qt::Key_F8);
        QCOMPARE(f.ran.size(), 2);
    }

    void plainEntryRunsItsClick()
    {
        // The watch is set up before the click because the box opens while trigger() is still
        // running.
        MessageBoxWatch boxes;
        Form f;
        f.plainEntry->OnClick = [] { ShowMessage(QStringLiteral("No disponible")); };
        f.plainEntry->trigger();
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen()[0].title, kTitle);
        QCOMPARE(boxes.seen()[0].text, QStringLiteral("No disponible"));
    }

    // A short message still leaves room for the whole title, which the
    // window manager draws in bold beside an icon and three buttons, each
    // about as wide as its title bar is high.
    void shortMessageShowsWholeTitle()
    {
        int width = 0;
        // ShowMessage does not return until its box is closed, so the box has to be measured and
        // closed by a timer ticking inside the box's own event loop. The timer must be running
        // before the call.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The width is taken before the click, while the box is still on screen. If no box is
            // ever measured it stays 0 and the comparison at the end fails.
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        ShowMessage(QStringLiteral("No disponible"));
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int titleHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // A style that reports no title bar height would reduce the needed width to the text alone
        // and make the test too easy to pass.
        QVERIFY(titleHeight > 0);
        // Four title bar heights stand for the icon and the three buttons. With a title bar of 24
        // pixels, the box must be at least 96 pixels wider than the bold title.
        const int needed = QFontMetrics(bold).horizontalAdvance(kTitle) + 4 * titleHeight;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    // Hints of controls and menu entries reach panel 0; no hint clears it.
    void hintsReachPanelZero()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QCOMPARE(f.status->PanelCount(), 3);
        QCOMPARE(f.status->Panel(0)->width(), 180);
        QCOMPARE(f.status->Panel(1)->width(), 90);
        QCOMPARE(f.status->Panel(2)->width(), 50);
        // A temporary message of QStatusBar hides the ordinary widgets while it shows. Hints have
        // to go into the panel's text instead, so that the other panels remain visible.
        QVERIFY(f.status->currentMessage().isEmpty());

        const QString hint = QStringLiteral("Muestra/Oculta los controles");
        // The pointer starts over the empty area so that reaching the button is a real move onto
        // it.
        hover(f.window.centralWidget(), QPoint(10, 10));
        hover(f.button, f.button->rect().center());
        QTRY_COMPARE(f.status->PanelText(0), hint);
        hover(f.window.centralWidget(), QPoint(10, 10));
        QTRY_COMPARE(f.status->PanelText(0), QString());

        // Menu entries: the main menu's and the context menu's.
        for (QMenu* menu : {f.fileMenu, f.popup}) {
            // popup() returns at once, unlike exec(), so the test can go on and move the pointer
            // over the open menu.
            menu->popup(f.window.mapToGlobal(QPoint(20, 40)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            TMenuItem* entry = menu == f.fileMenu ? f.mainEntry : f.popupEntry;
            hover(menu, menu->actionGeometry(entry).center());
            QTRY_COMPARE(f.status->PanelText(0), hint);
            // The plain entry exists in the file menu alone and has no hint, so it must clear the
            // panel. That also leaves the panel empty for the second pass, where the hint can then
            // come from nowhere but the popup.
            if (menu == f.fileMenu) {
                hover(menu, menu->actionGeometry(f.plainEntry).center());
                QTRY_COMPARE(f.status->PanelText(0), QString());
            }
            // An open menu grabs the mouse, so it is closed before the next one is shown.
            menu->close();
        }
        // Hints fill panel 0 and nothing else: the panels stay.
        QVERIFY(f.status->Panel(1)->isVisible());
    }

    // Position: clamped, event only on a real change, enabled on a change.
    void scrollBarPosition_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("expected");
        // The number of events also decides whether the bar ends up enabled. Setting 25 in 0 to 10
        // moves the position from 0 to 10 and counts as one; setting -3 is clamped to 0, where the
        // bar already stands, and counts as none.
        QTest::addColumn<int>("events");
        QTest::newRow("inside") << 0 << 100 << 40 << 40 << 1;
        QTest::newRow("same value") << 0 << 100 << 0 << 0 << 0;
        QTest::newRow("above the range") << 0 << 10 << 25 << 10 << 1;
        QTest::newRow("below the range") << 0 << 10 << -3 << 0 << 0;
        QTest::newRow("empty range") << 0 << 0 << 5 << 0 << 0;
    }

    void scrollBarPosition()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, set);
        QFETCH(int, expected);
        QFETCH(int, events);
        TScrollBar bar;
        // The bar starts disabled so that a change can be seen to enable it. Every row has a
        // minimum of 0, so setting the range leaves the position at 0 and does not count as a
        // change beforehand.
        bar.setEnabled(false);
        bar.SetMin(min);
        bar.SetMax(max);
        int changes = 0;
        bar.OnChange = [&] { ++changes; };
        bar.SetPosition(set);
        QCOMPARE(bar.Position(), expected);
        QCOMPARE(changes, events);
        QCOMPARE(bar.isEnabled(), events > 0);
    }

    void scrollBarRangeAndUserMoves()
    {
        TScrollBar bar;
        bar.SetMax(100);
        bar.setEnabled(false);
        QList<int> seen;
        bar.OnChange = [&] { seen << bar.Position(); };
        bar.SetPosition(60);
        // The position is 60 here, so a maximum of 30 pulls it down to 30 and raises the event a
        // second time.
        bar.SetMax(30);  // clamps the position: a change
        bar.SetMin(0);   // no change
        QCOMPARE(seen, (QList<int>{60, 30}));
        QVERIFY(bar.isEnabled());

        // A user's move raises the event like a program change.
        bar.resize(200, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.setFocus();
        QTest::keyClick(&bar, Qt::Key_Left);
        QCOMPARE(seen, (QList<int>{60, 30, 29}));
        QTest::keyClick(&bar, Qt::Key_Right);
        QCOMPARE(seen.last(), 30);
        QTest::keyClick(&bar, Qt::Key_Right);  // already at the end
        QTest::keyClick(&bar, Qt::Key_Home);
        QTest::keyClick(&bar, Qt::Key_Home);
        // The second Right at 30 and the second Home at 0 change nothing and add nothing, so five
        // keys after the range change yield just 29, 30 and 0.
        QCOMPARE(seen, (QList<int>{60, 30, 29, 30, 0}));
    }

    // A program's moves repaint only the thumb's places: what the screen
    // shows after each one is the bar as drawn anew, along its length, at
    // the ends and back.
    void scrollBarShowsWhereItIs_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<QList<int>>("moves");
        // A thumb that moves by less than a pixel, and one that moves by many.
        QTest::newRow("long medium") << 200 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100, 150, 199, 200, 199, 198, 0, 1, 2, 57};
        QTest::newRow("short medium") << 12 << QList<int>{1, 2, 3, 4, 5, 11, 12, 11, 10, 0, 1, 6};
    }
    void scrollBarShowsWhereItIs()
    {
        QFETCH(int, max);
        QFETCH(QList<int>, moves);
        TScrollBar bar;
        bar.SetMax(max);
        bar.resize(400, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        for (int value : moves) {
            bar.SetPosition(value);
            // Paints what was asked and hands it to the X server, which
            // draws it before it answers the grab.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            const QImage shown = bar.screen()->grabWindow(bar.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            // grab() paints the whole widget into a fresh pixmap, while the line above reads what
            // is really on the screen. Remains of the old thumb, left by too small a repaint,
            // would show as a difference. Both images are converted to one format so that the
            // comparison is of colours alone.
            const QImage anew = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), anew.size());
            QVERIFY2(shown == anew, qPrintable(QStringLiteral("at %1").arg(value)));
        }
    }

    // Tab reaches the bar, a click does not take the keyboard; accessibility
    // clients read it as a slider with its value and range, and a value
    // they set moves it as the user does.
    void scrollBarKeyboardAndAccessibility()
    {
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Antes"), &window);
        auto* bar = new TScrollBar(Qt::Horizontal, &window);
        bar->setGeometry(0, 40, 200, 20);
        bar->setAccessibleName(QStringLiteral("Posición"));
        bar->SetMax(30);
        bar->SetPosition(7);
        // The handler is attached after the position is set to 7, so the list holds later moves
        // alone.
        QList<int> seen;
        bar->OnChange = [&] { seen << bar->Position(); };
        window.resize(200, 60);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(100, 10));
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Tab);
        QVERIFY(bar->hasFocus());

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Slider);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Posición"));
        QVERIFY(accessible->state().focused);
        QAccessibleValueInterface* value = accessible->valueInterface();
        QVERIFY(value);
        // How far the click moves the bar depends on the style, so the position is read here and
        // the accessible value compared with it, rather than with a fixed number.
        const int clicked = bar->Position();
        QCOMPARE(value->currentValue().toInt(), clicked);
        QCOMPARE(accessible->text(QAccessible::Value), QString::number(clicked));
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 30);
        QCOMPARE(value->minimumStepSize().toInt(), 1);
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(value->currentValue().toInt(), 30);
        value->setCurrentValue(12);
        QCOMPARE(bar->Position(), 12);
        // The click may have added an entry of its own, so just the last two are compared: End
        // goes to 30 and the accessibility client sets 12.
        QCOMPARE(seen.mid(seen.size() - 2), (QList<int>{30, 12}));
    }

    // A program change lets the caller see what the event raises; a user's
    // move shows it in the default error report.
    void scrollBarEventErrors()
    {
        MessageBoxWatch boxes;
        TScrollBar bar;
        bar.SetMax(10);
        bar.OnChange = [] { throw EMCIDeviceError(QStringLiteral("No hay dispositivos MCI abiertos")); };
        // The handler throws out of SetPosition into the caller, but the new position has been
        // stored by then: the Right key below starts from 5 and the test ends at 6.
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, bar.SetPosition(5));
        bar.resize(200, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.setFocus();
        QTest::keyClick(&bar, Qt::Key_Right);
        QTRY_COMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen()[0].title, kTitle);
        QCOMPARE(boxes.seen()[0].text, QStringLiteral("No hay dispositivos MCI abiertos"));
        QCOMPARE(bar.Position(), 6);
    }

    // An exception escaping a timer tick is shown under the application's
    // title, and the program goes on: the timer keeps ticking.
    void timerExceptionsAreReported_data()
    {
        QTest::addColumn<bool>("component");
        QTest::addColumn<QString>("text");
        QTest::newRow("component error") << true << QStringLiteral("No hay dispositivos MCI abiertos");
        // The accented letter is there on purpose. toStdString() encodes the text as UTF-8, so the
        // report must decode what() the same way to show it unchanged.
        QTest::newRow("standard exception") << false << QStringLiteral("índice fuera de rango");
    }

    void timerExceptionsAreReported()
    {
        QFETCH(bool, component);
        QFETCH(QString, text);
        MessageBoxWatch boxes;
        QTimer timer;
        timer.setInterval(10);
        int ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // Counting comes before throwing, so just the first tick throws. Ticks that arrive
            // while the report is open, or after it, count on without an error, and reaching 5
            // with a single box shows that the timer survived.
            ++ticks;
            if (ticks == 1) {
                if (component)
                    throw EMCIDeviceError(text);
                throw std::out_of_range(text.toStdString());
            }
        });
        timer.start();
        QTRY_VERIFY(ticks >= 5);
        timer.stop();
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen()[0].title, kTitle);
        QCOMPARE(boxes.seen()[0].text, text);
    }

    void commandExceptionsAreReported()
    {
        MessageBoxWatch boxes;
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // This replaces the handler Form installed. The key and the button each lead to one box,
        // so the second entry seen belongs to the click.
        f.action->OnExecute = [] { throw Exception(QStringLiteral("fallo")); };
        QTest::keyClick(&f.window, Qt::Key_F8);
        QTest::mouseClick(f.button, Qt::LeftButton);
        QTRY_COMPARE(boxes.seen().size(), 2);
        QCOMPARE(boxes.seen()[1].title, kTitle);
        QCOMPARE(boxes.seen()[1].text, QStringLiteral("fallo"));
        // A program's own call sees the exception.
        QVERIFY_THROWS_EXCEPTION(Exception, f.action->Execute());
    }

    void openDialogFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        // A filter is pairs of description and pattern split by bars. The pattern is appended in
        // parentheses even when the description already has one, because Qt takes the patterns
        // from there. "*.*" becomes "*", since Qt would otherwise ask for a dot in the name.
        QTest::newRow("midi") << QStringLiteral("Archivos MIDI (*.mid)|*.mid|Todos los archivos (*.*)|*.*")
                              << QStringList{"Archivos MIDI (*.mid) (*.mid)", "Todos los archivos (*.*) (*)"};
        QTest::newRow("description without patterns")
            << QStringLiteral("Archivos MP3|*.mp3") << QStringList{"Archivos MP3 (*.mp3)"};
        // Patterns are split at semicolons and stripped of spaces, then joined by one space as Qt
        // expects.
        QTest::newRow("several patterns") << QStringLiteral("Vídeo|*.avi;*.mpg; *.mov")
                                          << QStringList{"Vídeo (*.avi *.mpg *.mov)"};
        // "Suelto" is a third part with no pattern to pair with, so it is dropped and the pair
        // before it is kept.
        QTest::newRow("odd tail ignored") << QStringLiteral("Sonido|*.wav|Suelto") << QStringList{"Sonido (*.wav)"};
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void openDialogFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(qtNameFilters(filter), expected);
    }

    // The dialog shows the descriptions as written and returns the path.
    void openDialogChoosesAFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));  // listed whatever the filter
        // This file does not match the first filter, so it must be missing from the list read
        // below.
        QFile other(dir.filePath(QStringLiteral("notas.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QFile file(dir.filePath(QStringLiteral("PELI.AVI")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TOpenDialog dialog;
        dialog.SetFilter(QStringLiteral("Archivos de vídeo (*.avi)|*.avi|Todos los archivos (*.*)|*.*"));
        dialog.SetInitialDir(dir.path());
        QStringList shown;
        QStringList listed;
        // Answer the dialog as a user does, once it has listed the folder:
        // from a timer that runs inside its own event loop.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QFileDialog*>(w);
                if (!d || !d->isVisible())
                    continue;
                // These object names belong to Qt's own file dialog. A native dialog of the
                // desktop has no such children and could not be answered this way.
                auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
                auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // The file model fills in the background. Two rows, the folder and the film, mean
                // that the listing has arrived; until then the timer tries again.
                if (!view || !combo || !edit || view->model()->rowCount(view->rootIndex()) < 2)
                    continue;
                // The timer stops before the Return key is sent, so that the dialog is answered
                // once.
                answer.stop();
                for (int i = 0; i < combo->count(); ++i)
                    shown << combo->itemText(i);
                for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                    listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
                edit->setText(QStringLiteral("PELI.AVI"));
                QTest::keyClick(edit, Qt::Key_Return);
            }
        });
        answer.start();
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName(), QFileInfo(file).absoluteFilePath());
        QCOMPARE(shown, (QStringList{"Archivos de vídeo (*.avi)", "Todos los archivos (*.*)"}));
        // Patterns match names in any case, as users of the filter form expect.
        listed.sort();
        // The sort goes by character code, in which capitals come before small letters, so
        // PELI.AVI precedes carpeta.
        QCOMPARE(listed, (QStringList{"PELI.AVI", "carpeta"}));
    }

    // The detail view shows each file's size, kind and date whole, and
    // its column titles too: nothing cut to "167...KiB" or "au...AV".
    void openDialogDetailsAreWhole()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));
        QFile file(dir.filePath(QStringLiteral("sonido.wav")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 171182 bytes divided by 1024 is about 167.17, which gives the size column a long text to
        // fit.
        file.write(QByteArray(171182, '\0'));
        file.close();
        TOpenDialog dialog;
        dialog.SetFilter(QStringLiteral("Todos los archivos (*.*)|*.*"));
        dialog.SetInitialDir(dir.path());
        QStringList cut;
        // Rejecting the dialog makes Execute return false, and an empty list of cut columns is the
        // good result. Without this flag the test would pass even if the columns had never been
        // looked at.
        bool looked = false;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            auto* detail = d->findChild<QAbstractButton*>(QStringLiteral("detailModeButton"));
            if (!tree || !detail)
                return;
            // The first tick that finds the list view switches to the detail view and leaves. The
            // measuring waits for a later tick, when the tree is visible.
            if (!tree->isVisible()) {
                detail->click();
                return;
            }
            // Column 3 of Qt's file model is the date. Its text is empty until the file's details
            // have been gathered, and widths measured before that would prove nothing.
            if (tree->model()->rowCount(tree->rootIndex()) < 2
                || tree->model()->index(1, 3, tree->rootIndex()).data().toString().isEmpty())
                return;
            answer.stop();
            looked = true;
            QHeaderView* header = tree->header();
            // Starts at 1 because column 0 is the file name, which is not part of this check.
            for (int c = 1; c < header->count(); ++c) {
                // Each column must hold both its widest cell and its title. The cast is needed
                // because QTreeView declares sizeHintForColumn protected, while the base class has
                // it public.
                if (header->sectionSize(c) < static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c) || header->sectionSize(c) < header->sectionSizeHint(c))
                    cut << tree->model()->headerData(c, Qt::Horizontal).toString();
            }
            d->reject();
        });
        answer.start();
        QVERIFY(!dialog.Execute());
        QVERIFY(looked);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // A web address goes to the desktop's handler for its scheme.
    void openUrlHandsTheAddressOn()
    {
        UrlCatcher catcher;
        // The catcher takes the place of the browser for this scheme, so the test starts no
        // program and can read the address that was passed on.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QVERIFY(OpenUrl(QStringLiteral("www.velmoraz.es")));
        // The handler table belongs to the whole process, so the entry is removed before the
        // catcher goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // The address was given without a scheme, and the one handed on must have http in front.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://www.velmoraz.es"))});
    }

    void videoPanelHasItsOwnWindow()
    {
        QWidget window;
        auto* panel = new TVideoPanel(&window);
        panel->setGeometry(10, 10, 50, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(panel->testAttribute(Qt::WA_NativeWindow));
        // internalWinId() returns 0 when there is no native window, whereas winId() would create
        // one and so bring about the very thing being tested.
        QVERIFY(panel->internalWinId() != 0);
        QVERIFY(panel->internalWinId() != window.internalWinId());
        QCOMPARE(panel->accessibleName(), QStringLiteral("Pantalla de vídeo"));
    }

    void screenSize()
    {
        // The expected size is the primary screen's full geometry, not the area left free by
        // desktop panels.
        QCOMPARE(ScreenWidth(), QGuiApplication::primaryScreen()->geometry().width());
        QCOMPARE(ScreenHeight(), QGuiApplication::primaryScreen()->geometry().height());
        QVERIFY(ScreenWidth() > 0 && ScreenHeight() > 0);
    }
};

SONARIUM_PROGRAM_TEST_MAIN(ComponentsTest)

#include "test_components.moc"
