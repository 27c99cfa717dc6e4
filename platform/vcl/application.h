#pragma once
// The application object: its title (message boxes use it), the main
// window, the event loop and the default error report. Any exception that
// escapes a handler, a timer tick or a slot ends up in notify(), which shows
// its message in a message box titled with the application title and lets
// the event loop go on.

#include <QApplication>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

namespace sonarium::vcl {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    QString Title() const;
    void SetTitle(const QString& title);

    // Creates the main window (the first form created becomes it) and
    // stores it in ref before the form's own construction returns to the
    // caller, so routines may reach it through the global reference.
    template <typename Form>
    void CreateForm(Form*& ref)
    {
        ref = new Form();
        if (!mainForm_)
            mainForm_ = ref;
    }
    // Shows the main window and runs the event loop until it closes.
    int Run();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QPointer<QWidget> mainForm_;
};

// The title message boxes carry: the application's title when one was set,
// else the program's name.
QString ApplicationTitle();

// The default error report: the exception's message in a message box
// titled with the application title. Call it with the exception being
// handled (inside a catch block).
void ShowException(std::exception_ptr error);

// Runs a handler that Qt called; an exception it raises goes to the default
// error report instead of unwinding through Qt's own frames.
void RunHandler(const std::function<void()>& handler);

}  // namespace sonarium::vcl
