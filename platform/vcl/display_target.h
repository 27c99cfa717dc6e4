#pragma once
// Where a device draws its picture: the display window and the rectangle of
// it the picture fills, in the window's own (logical) pixels, and that
// rectangle in the screen's pixels as the device is given it. A change of
// scale (another screen, another density) leaves the logical size as it
// is, so no resize tells it: the target watches for it and says so.

#include "device_types.h"
#include "media_player_types.h"

#include <QObject>
#include <QPointer>

class QEvent;
class QScreen;
class QWidget;
class QWindow;

namespace sonarium::vcl {

class TDisplayTarget : public QObject {
    Q_OBJECT
public:
    explicit TDisplayTarget(QObject* parent = nullptr);

    QWidget* Window() const;
    void SetWindow(QWidget* window);
    // The window's native id, 0 without a window.
    media::WindowHandle Handle() const;

    TRect Rect() const { return rect_; }
    void SetRect(const TRect& rect);
    // Until a rectangle is set the picture fills the window.
    bool HasRect() const { return rectSet_; }

    // The rectangle in the screen's pixels at the window's scale now; the
    // scale is noted as the one the device was given.
    media::DisplayRect DeviceRect();

signals:
    // The window's scale is no longer the one the device's rectangle was
    // made at.
    void ScaleChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal ratio() const;
    void watch();
    void followScale();

    QPointer<QWidget> window_;
    TRect rect_;
    bool rectSet_ = false;
    QPointer<QWindow> watchedWindow_;  // the display's top-level window
    QPointer<QScreen> watchedScreen_;
    QMetaObject::Connection screenLink_;
    QMetaObject::Connection dpiLink_;
    qreal appliedRatio_ = 0;
};

}  // namespace sonarium::vcl
