#include "application.h"

#include "exception.h"
#include "message_box.h"
#include "spanish_file_list.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

namespace sonarium::vcl {

namespace {

QString& storedTitle()
{
    static QString title;
    return title;
}

QString messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Se ha producido un error inesperado.");
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The interface is Spanish whatever the user's locale, the toolkit's own
    // texts too (file dialog, message box buttons, edit menus), and the
    // kinds of file the file dialog names.
    QLocale::setDefault(InterfaceLocale());
    auto* toolkit = new QTranslator(this);
    if (toolkit->load(InterfaceLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(toolkit);
    else
        delete toolkit;
}

TApplication::~TApplication() { delete mainForm_.data(); }

QString TApplication::Title() const { return ApplicationTitle(); }

void TApplication::SetTitle(const QString& title)
{
    // Kept apart from Qt's display name, which Qt would append to every
    // window caption.
    storedTitle() = title;
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->show();
    return exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
    }
    return true;
}

QString ApplicationTitle()
{
    if (!storedTitle().isEmpty())
        return storedTitle();
    return QCoreApplication::applicationName();
}

void ShowException(std::exception_ptr error)
{
    ShowMessage(messageOf(error));
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

}  // namespace sonarium::vcl
