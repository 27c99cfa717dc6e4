/*
 * Operates the real main window and reads back what it shows. A DialogAnswer must exist before the
 * key press that opens the dialog, since its timer finds and answers the dialog from inside the
 * dialog's own event loop. The outline functions turn menus and tool bar into strings a test can
 * compare, and panelShows judges a panel by pixels grabbed from the screen.
 */
#include "window_driver.h"

#include "test_media.h"
#include "tool_button.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolBar>

namespace sonarium::test {

void useTestCdImage()
{
    // A value already in the environment wins, so a test that wants another drive sets it before
    // starting the window.
    if (!qEnvironmentVariableIsSet("SONARIUM_CD_DEVICE"))
        qputenv("SONARIUM_CD_DEVICE", QFile::encodeName(mediaPath(kCdAudioCue)));
}

std::unique_ptr<ui::TfrmPrincipal> startWindow()
{
    useTestCdImage();
    auto window = std::make_unique<ui::TfrmPrincipal>();
    window->show();
    window->activateWindow();
    // Activation is up to the window system and may fail; that only warns, and the caller still
    // gets the window.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the main window did not become active");
    return window;
}

DialogAnswer::DialogAnswer(const QString& path) : path_(path)
{
    // A timer keeps running inside the dialog's own event loop.
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &DialogAnswer::look);
    timer_.start();
}

// Runs at each tick and leaves without effect until a dialog is ready, so a dialog that is slow to
// take the focus is simply tried again 20 ms later.
void DialogAnswer::look()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A user types once the dialog has the keyboard: only then does the
        // name typed replace the file the dialog chose beforehand.
        if (!combo || !edit || QApplication::activeWindow() != dialog || !edit->hasFocus())
            continue;
        // With the timer stopped, one object answers one dialog; a second dialog needs a new
        // DialogAnswer.
        timer_.stop();
        answered_ = true;
        for (int i = 0; i < combo->count(); ++i)
            filters_ << combo->itemText(i);
        if (path_.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        edit->selectAll();
        edit->setText(path_);
        QTest::keyClick(edit, Qt::Key_Return);
        return;
    }
}

QStringList menuOutline(const QList<QAction*>& actions, const QString& prefix)
{
    QStringList lines;
    for (QAction* a : actions) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            lines << prefix + QStringLiteral("-");
        } else if (a->menu()) {
            // A submenu adds no line of its own, only its entries with its name in front, so one
            // without visible entries leaves no trace.
            const QString name = prefix + a->text();
            lines << menuOutline(a->menu()->actions(), name + QLatin1Char('/'));
        } else if (auto* item = qobject_cast<vcl::TMenuItem*>(a); item && item->Action()) {
            // The command's object name is used because it does not change with the entry's text.
            lines << prefix + item->Action()->objectName();
        } else {
            lines << prefix + a->text();
        }
    }
    return lines;
}

QStringList toolBarOutline(QToolBar* bar)
{
    QStringList items;
    for (QAction* a : bar->actions()) {
        // An action without a widget is skipped, a tool button without a command gives "?", and
        // other widgets count as separators.
        QWidget* w = bar->widgetForAction(a);
        if (auto* button = qobject_cast<vcl::TToolButton*>(w))
            items << (button->Action() ? button->Action()->objectName() : QStringLiteral("?"));
        else if (w)
            items << QStringLiteral("|%1").arg(w->width());
    }
    return items;
}

bool panelShows(QWidget* panel, QColor colour, int tolerance)
{
    // Taken from the screen instead of rendering the widget, so anything covering the panel is
    // seen too.
    const QRect area(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
    if (shot.isNull())
        return false;
    int near = 0, total = 0;
    // Samples every fourth pixel each way and keeps 2 pixels off the edges; a panel 20 wide is
    // read at x = 2, 6, 10 and 14.
    for (int y = 2; y < shot.height() - 2; y += 4)
        for (int x = 2; x < shot.width() - 2; x += 4) {
            const QColor c = shot.pixelColor(x, y);
            ++total;
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                ++near;
        }
    // At least 80 % must match, in whole numbers: of 100 samples 80 pass (800 >= 800) and 79 do
    // not. A panel too small to give a sample fails.
    return total > 0 && near * 10 >= total * 8;
}

}  // namespace sonarium::test
