#include "menu_item.h"

#include "action.h"
#include "application.h"

#include <QMenu>

namespace sonarium::vcl {

TMenuItem::TMenuItem(QMenu* menu, TAction* action) : QAction(menu)
{
    init(menu);
    SetAction(action);
}

TMenuItem::TMenuItem(QMenu* menu, const QString& caption) : QAction(caption, menu) { init(menu); }

void TMenuItem::init(QMenu* menu)
{
    // The entry carries the command's shortcut as its own, so menus draw it
    // in their shortcut column and screen readers read it as the entry's
    // key binding. The command's action on the main window is what runs
    // it: the entry's binding only counts while its menu bar has the
    // keyboard, and then it runs the command in place of the window's.
    setShortcutContext(Qt::WidgetShortcut);
    setShortcutVisibleInContextMenu(true);
    menu->addAction(this);
    connect(this, &QAction::triggered, this, &TMenuItem::chosen);
}

void TMenuItem::SetAction(TAction* action)
{
    disconnect(link_);
    action_ = action;
    if (action)
        link_ = connect(action, &TAction::Changed, this, &TMenuItem::follow);
    follow();
}

void TMenuItem::follow()
{
    if (!action_)
        return;
    setText(action_->Caption());
    setShortcut(action_->ShortCut());
    setIcon(action_->Image());
    setStatusTip(action_->Hint());
    setEnabled(action_->Enabled());
    // Only a checked entry is checkable, so an unchecked one shows no empty
    // box in the menu.
    setCheckable(action_->Checked());
    setChecked(action_->Checked());
}

bool TMenuItem::event(QEvent* event)
{
    // Qt would drop a shortcut that two bindings share (the entry's and the
    // window's while the menu bar has the keyboard); one press runs the
    // command once, whichever binding receives it.
    if (event->type() == QEvent::Shortcut) {
        chosen();
        return true;
    }
    return QAction::event(event);
}

void TMenuItem::chosen()
{
    // Qt has just flipped a checkable entry on its own; the command decides.
    follow();
    if (action_)
        RunHandler([this] { action_->Execute(); });
    else if (OnClick)
        RunHandler(OnClick);
}

}  // namespace sonarium::vcl
