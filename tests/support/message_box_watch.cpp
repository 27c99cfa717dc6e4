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
        if (!box || !box->isVisible() || box->property("watched").toBool())
            continue;
        box->setProperty("watched", true);
        seen_.append({box->windowTitle(), box->text()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}

}  // namespace sonarium::test
