#pragma once
// A tool bar button linked to a command: the command's image, its hint as
// tool tip and status hint, its enabled state; a click runs it. Tool
// buttons show no check state.

#include <QPointer>
#include <QToolButton>

namespace sonarium::vcl {

class TAction;

class TToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit TToolButton(QWidget* parent = nullptr, TAction* action = nullptr);

    TAction* Action() const { return action_; }
    void SetAction(TAction* action);

private:
    void follow();

    QPointer<TAction> action_;
    QMetaObject::Connection link_;
};

}  // namespace sonarium::vcl
