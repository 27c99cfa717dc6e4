#pragma once
// A form's context menu: a right click (or the keyboard's menu key)
// anywhere in the form shows it, whatever child is under the pointer and
// whether that child is enabled or not. Children that bring a menu of
// their own (the scroll bar's "scroll here" menu) do not get to show it.

#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

namespace sonarium::vcl {

class TFormPopup : public QObject {
    Q_OBJECT
public:
    // Shows menu for every context-menu request inside form's window.
    TFormPopup(QWidget* form, QMenu* menu);
    ~TFormPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> form_;
    QPointer<QMenu> menu_;
};

}  // namespace sonarium::vcl
