/*
 * Copies a command's look onto a button and runs the command on a click; follow copies it all
 * again whenever the command reports a change.
 */
#include "tool_button.h"

#include "action.h"
#include "application.h"

namespace sonarium::vcl {

TToolButton::TToolButton(QWidget* parent, TAction* action) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        if (action_)
            RunHandler([this] { action_->Execute(); });
    });
    SetAction(action);
}

void TToolButton::SetAction(TAction* action)
{
    // Without this, the former command's changes would still call follow.
    disconnect(link_);
    action_ = action;
    if (action)
        link_ = connect(action, &TAction::Changed, this, &TToolButton::follow);
    follow();
}

void TToolButton::follow()
{
    // With no command, or one since destroyed, the button keeps its last look.
    if (!action_)
        return;
    setText(action_->Caption());
    setAccessibleName(action_->Caption());
    setIcon(action_->Image());
    setToolTip(action_->Hint());
    setStatusTip(action_->Hint());
    setEnabled(action_->Enabled());
}

}  // namespace sonarium::vcl
