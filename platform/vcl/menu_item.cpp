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
    // The entry's own shortcut would clash with the command's on the main
    // window; the menu shows the command's shortcut as text instead.
    setShortcutContext(Qt::WidgetShortcut);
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
    QString text = action_->Caption();
    if (!action_->ShortCut().isEmpty())
        text += QLatin1Char('\t') + action_->ShortCut().toString(QKeySequence::NativeText);
    setText(text);
    setIcon(action_->Image());
    setStatusTip(action_->Hint());
    setEnabled(action_->Enabled());
    // Only a checked entry is checkable, so an unchecked one shows no empty
    // box in the menu.
    setCheckable(action_->Checked());
    setChecked(action_->Checked());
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
