#include "message_box.h"

#include "application.h"

#include <QApplication>
#include <QMessageBox>

namespace sonarium::vcl {

void ShowMessage(const QString& text, QWidget* parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

}  // namespace sonarium::vcl
