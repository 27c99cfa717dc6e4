#include "soak_ways_in.h"

#include "frm_principal.h"
#include "open_from_outside.h"
#include "soak_media.h"
#include "soak_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

namespace sonarium::soak {

WaysIn::WaysIn(ui::TfrmPrincipal& window, const SoakMedia& media, Trail& trail)
    : window_(window), media_(media), trail_(trail)
{
    // Counts what the key press really ran, not what was pressed.
    QObject::connect(window.ActGuardarCambios->ShortcutAction(), &QAction::triggered, [this] { ++saves; });
}

void WaysIn::openByArgument()
{
    QStringList arguments{media_.randomArgument()};
    if (pick(4) == 0)
        arguments << media_.randomArgument();  // only the first counts
    ++this->arguments;
    trail_.add(QStringLiteral("argument %1").arg(arguments.join(QLatin1Char(' '))));
    desktop::openArgumentsWhenShown(window_, arguments);
}

void WaysIn::dragAndDrop()
{
    QWindow* window = window_.windowHandle();
    if (!window)
        return;
    QList<QUrl> urls{QUrl::fromLocalFile(media_.randomFile())};
    switch (pick(10)) {
    case 0: urls << QUrl::fromLocalFile(media_.randomFile()); break;
    case 1: urls = {QUrl::fromLocalFile(media_.folder())}; break;
    case 2: urls = {QUrl(SoakMedia::unsupportedUri())}; break;
    default: break;
    }
    QMimeData data;
    data.setUrls(urls);
    QStringList names;
    for (const QUrl& url : urls)
        names << url.toString();
    trail_.add(QStringLiteral("drop %1").arg(names.join(QLatin1Char(' '))));
    // What a file manager offers; the platform window finds the widget
    // under the pointer, as for a real drag.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QPoint at(pick(std::max(1, window_.width())), pick(std::max(1, window_.height())));
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted())
        QApplication::sendEvent(window, &move);
    // A refused drag is never dropped: the source takes it away. Now and
    // then the user takes an accepted one away too.
    if (!enter.isAccepted() || !move.isAccepted() || pick(8) == 0) {
        if (!enter.isAccepted() || !move.isAccepted())
            ++refused;
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return;
    }
    QDropEvent drop(QPointF(at), offered, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    if (drop.isAccepted())
        ++drops;
}

void WaysIn::saveAfterRecord()
{
    QAbstractButton* record = window_.Control->Bar()->Button(vcl::btRecord);
    if (!record->isEnabled())
        return;
    ++recordings;
    trail_.add(QStringLiteral("bar %1").arg(record->accessibleName()));
    record->click();
    spin(pick(300));
    // A user presses the keys in the window they look at.
    window_.activateWindow();
    trail_.add(QStringLiteral("Ctrl+G"));
    QTest::keyClick(&window_, Qt::Key_G, Qt::ControlModifier);
}

}  // namespace sonarium::soak
