#include "display_target.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace sonarium::vcl {

namespace {

// A logical coordinate in device pixels, rounded down or up. The small
// allowance keeps a product such as 100 x 1.1 from rounding a whole pixel
// the wrong way.
int deviceDown(int logical, qreal ratio) { return static_cast<int>(std::floor(logical * ratio + 1e-6)); }
int deviceUp(int logical, qreal ratio) { return static_cast<int>(std::ceil(logical * ratio - 1e-6)); }

}  // namespace

TDisplayTarget::TDisplayTarget(QObject* parent) : QObject(parent) {}

void TDisplayTarget::SetWindow(QWidget* window)
{
    if (window_ != window && window_)
        window_->removeEventFilter(this);
    window_ = window;
    watch();
}

QWidget* TDisplayTarget::Window() const { return window_; }

media::WindowHandle TDisplayTarget::Handle() const
{
    return window_ ? static_cast<media::WindowHandle>(window_->winId()) : 0;
}

void TDisplayTarget::SetRect(const TRect& rect)
{
    rect_ = rect;
    rectSet_ = true;
}

qreal TDisplayTarget::ratio() const
{
    return window_ ? window_->devicePixelRatioF() : qGuiApp->devicePixelRatio();
}

// The X server and GStreamer count the screen's pixels; a scaled window's
// rectangle is larger there. The edges go outward, so that at a fractional
// scale the picture still covers every pixel of the area asked for (the
// display window clips what lies past its edge). A natural-size rectangle
// keeps its right and bottom at 0.
media::DisplayRect TDisplayTarget::DeviceRect()
{
    const qreal r = ratio();
    appliedRatio_ = r;
    if (rect_.Right == 0 && rect_.Bottom == 0)
        return {deviceDown(rect_.Left, r), deviceDown(rect_.Top, r), 0, 0};
    return {deviceDown(rect_.Left, r), deviceDown(rect_.Top, r), deviceUp(rect_.Right, r), deviceUp(rect_.Bottom, r)};
}

// Watched: the display widget (Qt tells each widget that its screen
// changed), its top-level window (its screen, its exposures, which follow
// any change of scale) and that screen's density.
void TDisplayTarget::watch()
{
    if (!window_)
        return;
    window_->removeEventFilter(this);
    window_->installEventFilter(this);
    QWindow* top = window_->window()->windowHandle();
    if (top != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        disconnect(screenLink_);
        watchedWindow_ = top;
        if (top) {
            top->installEventFilter(this);
            screenLink_ = connect(top, &QWindow::screenChanged, this, [this] { followScale(); });
        }
    }
    QScreen* screen = top ? top->screen() : nullptr;
    if (screen != watchedScreen_) {
        disconnect(dpiLink_);
        watchedScreen_ = screen;
        if (screen)
            dpiLink_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { followScale(); });
    }
}

void TDisplayTarget::followScale()
{
    watch();
    if (!window_ || !rectSet_ || qFuzzyCompare(ratio(), appliedRatio_))
        return;
    emit ScaleChanged();
}

bool TDisplayTarget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
    case QEvent::Expose:
    case QEvent::Show:
        if (watched == window_ || watched == watchedWindow_)
            followScale();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace sonarium::vcl
