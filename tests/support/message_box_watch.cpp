#include "message_box_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace sonarium::test {

MessageBoxWatch::MessageBoxWatch()
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &MessageBoxWatch::look);
    timer_.start();
}

void MessageBoxWatch::look()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        // Seen as soon as it is up, whenever it is answered.
        if (!box->property("watched").toBool()) {
            box->setProperty("watched", true);
            seen_.append({box->windowTitle(), box->text()});
        }
        // Answered as a user answers it: once the window manager has given
        // it the keyboard. A box gone before then leaves the focus request
        // made for it on the way: the window behind it has the keyboard
        // again as far as X goes, but it is never told so.
        if (QApplication::activeWindow() != box)
            continue;
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}

}  // namespace sonarium::test
