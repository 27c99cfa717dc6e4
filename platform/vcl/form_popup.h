#pragma once
// A form's context menu: a right click (or the keyboard's menu key)
// anywhere in the form shows it, whatever child is under the pointer and
// whether that child is enabled or not. Children that bring a menu of
// their own (the scroll bar's "scroll here" menu) do not get to show it.
// A second right click quick enough to be a double click does not take the
// menu it brought up away again.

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
    // The menu was just brought up by a press; the double click the toolkit
    // makes of that same press has not come yet.
    bool justPopped_ = false;
};

}  // namespace sonarium::vcl
