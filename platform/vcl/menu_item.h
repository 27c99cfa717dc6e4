#pragma once
// A menu entry: linked to a command it shows the command's caption, image,
// shortcut text, check mark and enabled state and runs it; unlinked it runs
// its own click handler. Its visibility is its own, so hiding an entry
// leaves the command, its other entries and its shortcut alone.

#include <QAction>
#include <QPointer>
#include <functional>

class QMenu;

namespace sonarium::vcl {

class TAction;

class TMenuItem : public QAction {
    Q_OBJECT
public:
    TMenuItem(QMenu* menu, TAction* action);
    TMenuItem(QMenu* menu, const QString& caption);

    TAction* Action() const { return action_; }
    void SetAction(TAction* action);

    std::function<void()> OnClick;

protected:
    bool event(QEvent* event) override;

private:
    void init(QMenu* menu);
    void follow();
    void chosen();

    QPointer<TAction> action_;
    QMetaObject::Connection link_;
};

}  // namespace sonarium::vcl
