#include "form_popup.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

namespace sonarium::vcl {

TFormPopup::TFormPopup(QWidget* form, QMenu* menu) : QObject(form), form_(form), menu_(menu)
{
    // The request reaches the child under the pointer first, so it is taken
    // before any child sees it; a disabled child gets none, and Qt hands
    // the request on to its parent instead, which is taken the same way.
    qApp->installEventFilter(this);
}

TFormPopup::~TFormPopup() { qApp->removeEventFilter(this); }

bool TFormPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu || !form_ || !menu_)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only the form's own window: dialogs and menus are windows of their own.
    if (!widget || widget->window() != form_->window())
        return false;
    menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
}

}  // namespace sonarium::vcl
