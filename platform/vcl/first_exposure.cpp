/*
 * Delays a piece of work until a window has been exposed. An event filter waits first on the
 * widget, until showing it has produced a native window, and then on that window, until it is
 * exposed. The work is then queued, and the helper object deletes itself after running it.
 */
#include "first_exposure.h"

#include <QEvent>
#include <QWindow>

namespace sonarium::vcl {

namespace {

// Follows the window to its native window's first exposure. A child of the
// window: it ends with it.
class FirstExposure : public QObject {
public:
    FirstExposure(QWidget& window, std::function<void()> work)
        : QObject(&window), window_(window), work_(std::move(work))
    {
        if (window.windowHandle() && window.windowHandle()->isExposed())
            runSoon();
        else
            window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show && window_.windowHandle()) {
            // Expose events go to the QWindow, not the widget, so the filter moves there.
            window_.removeEventFilter(this);
            window_.windowHandle()->installEventFilter(this);
        } else if (watched == window_.windowHandle() && event->type() == QEvent::Expose &&
                   window_.windowHandle()->isExposed()) {
            // Removed first, so that a later expose cannot queue the work again.
            watched->removeEventFilter(this);
            runSoon();
        }
        return false;
    }

private:
    void runSoon()
    {
        // The filter sees the expose before the window does; queuing lets the window handle it
        // first. With this as context, the call is dropped if the object is destroyed.
        QMetaObject::invokeMethod(
            this,
            [this] {
                work_();
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    QWidget& window_;
    std::function<void()> work_;
};

}  // namespace

void AfterFirstExposure(QWidget& window, std::function<void()> work) { new FirstExposure(window, std::move(work)); }

}  // namespace sonarium::vcl
