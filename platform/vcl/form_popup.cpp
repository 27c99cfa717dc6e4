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
    if (justPopped_ && watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            // A double click is made of the press that just brought the menu
            // up, and it lands on the menu's corner, where the pointer is:
            // the menu would take it for a click beside it and close.
            justPopped_ = false;
            return watched == menu_;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            justPopped_ = false;
            break;
        default:
            break;
        }
    }
    if (event->type() != QEvent::ContextMenu || !form_ || !menu_)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only the form's own window: dialogs and menus are windows of their own.
    if (!widget || widget->window() != form_->window())
        return false;
    const auto* request = static_cast<QContextMenuEvent*>(event);
    menu_->popup(request->globalPos());
    justPopped_ = request->reason() == QContextMenuEvent::Mouse;
    return true;
}

}  // namespace sonarium::vcl
