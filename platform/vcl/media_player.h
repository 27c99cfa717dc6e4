#pragma once
// The media player component: the transport bar over one open device of
// the media device layer. Requests that need an open device raise
// EMCIDeviceError("No hay dispositivos MCI abiertos") when none is open; a
// refused request raises EMCIDeviceError with the device layer's text,
// except the time-format request and, once a device is open, seek, save and
// the display operations, which only store the error code. Close never
// raises.

#include "exception.h"
#include "media_player_types.h"
#include "transport_bar.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QScreen;
class QWindow;

namespace sonarium::media {
class MediaDevice;
struct DeviceError;
struct DisplayRect;
struct Notification;
}  // namespace sonarium::media

namespace sonarium::vcl {

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    // What the next open uses.
    TMPDeviceTypes DeviceType() const { return deviceType_; }
    void SetDeviceType(TMPDeviceTypes type) { deviceType_ = type; }
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }
    // Kept for the record: every device of ours belongs to one player.
    bool Shareable() const { return shareable_; }
    void SetShareable(bool shareable) { shareable_ = shareable; }

    // Behaviour.
    bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool on);
    // Opens the device when the component is first shown.
    bool AutoOpen() const { return autoOpen_; }
    void SetAutoOpen(bool on) { autoOpen_ = on; }
    // Play and Step start from the beginning when the device is at the end.
    bool AutoRewind() const { return autoRewind_; }
    void SetAutoRewind(bool on) { autoRewind_ = on; }

    // The bar.
    TransportBar* Bar() const { return bar_; }
    TButtonSet EnabledButtons() const { return bar_->EnabledButtons(); }
    void SetEnabledButtons(TButtonSet set) { bar_->SetEnabledButtons(set); }
    TButtonSet VisibleButtons() const { return bar_->VisibleButtons(); }
    void SetVisibleButtons(TButtonSet set) { bar_->SetVisibleButtons(set); }
    TButtonSet ColoredButtons() const { return bar_->ColoredButtons(); }
    void SetColoredButtons(TButtonSet set) { bar_->SetColoredButtons(set); }

    // Operations on the device.
    void Open();
    void Close();
    void Play();
    void Pause();  // resumes when paused
    void Resume();
    void Stop();
    void Next();
    void Previous();
    void Step();
    void Back();
    void Rewind();
    void StartRecording();
    void Save();
    void Eject();

    bool IsOpen() const { return device_ != nullptr; }
    // The open medium's title, from its tags; empty when it has none.
    QString Title() const;
    // In the current time format. Reading never raises; with no device the
    // value means nothing. Writing seeks and waits.
    std::uint32_t Position() const;
    void SetPosition(std::uint32_t value);
    std::uint32_t Length() const;
    std::uint32_t Tracks() const;
    std::uint32_t TrackLength(int track) const;
    TMPTimeFormats TimeFormat() const;
    void SetTimeFormat(TMPTimeFormats format);
    TMPModes Mode() const;
    // Frames that Step and Back move: a tenth of the length, set at open.
    int Frames() const { return frames_; }
    void SetFrames(int frames) { frames_ = frames; }

    bool CanPlay() const;
    bool CanRecord() const;
    bool CanEject() const;
    bool CanStep() const;
    bool HasVideo() const;
    // Video frames drawn and dropped since the open; false without video.
    bool FrameCounts(quint64& drawn, quint64& dropped) const;

    // Video output. The display window and rectangle are stored always and
    // applied to every device with video, now and at later opens. The
    // rectangle is in the display window's own (logical) pixels; the device
    // is given it in the screen's pixels, and again whenever the window's
    // scale changes (another screen, another scale).
    QWidget* Display() const { return display_; }
    void SetDisplay(QWidget* window);
    TRect DisplayRect() const { return displayRect_; }
    void SetDisplayRect(const TRect& rect);

    // The last request's result and the device layer's text for it.
    int Error() const;
    QString ErrorMessage() const;
    // How the request behind the last notification ended.
    TMPNotifyValues NotifyValue() const { return notifyValue_; }

    // Raised by a click on an enabled button, before the button's own
    // action; clearing DoDefault skips the action.
    std::function<void(TMPBtnType Button, bool& DoDefault)> OnClick;
    // Raised on the GUI thread when a request that asked for notification
    // has ended, whatever the outcome.
    std::function<void()> OnNotify;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requireOpen() const;
    void check(const media::DeviceError& error);
    media::Notification notification();
    void notified(int result);
    void buttonClicked(TMPBtnType button);
    bool atEnd() const;
    // The display rectangle in device pixels, as the device is given it.
    media::DisplayRect deviceRect() const;
    qreal displayRatio() const;
    // Watches the display window and the screen it is on for a change of
    // scale, and gives the device the rectangle again when one comes.
    void watchDisplay();
    void followScale();

    // Automatic enabling after each kind of request.
    void enableAfterOpen();
    void enableRunning();
    void enableStopped();
    void enableFor(TButtonSet add, TButtonSet remove);

    TransportBar* bar_;
    std::unique_ptr<media::MediaDevice> device_;
    std::unique_ptr<media::DeviceError> lastError_;
    TMPDeviceTypes deviceType_ = dtAutoSelect;
    QString fileName_;
    bool shareable_ = false;
    bool autoEnable_ = true;
    bool autoOpen_ = false;
    bool autoRewind_ = true;
    bool shownOnce_ = false;
    int frames_ = 0;
    QPointer<QWidget> display_;
    TRect displayRect_;
    bool displayRectSet_ = false;  // until then the picture fills the window
    QPointer<QWindow> watchedWindow_;  // the display's top-level window
    QPointer<QScreen> watchedScreen_;
    QMetaObject::Connection screenLink_;
    QMetaObject::Connection dpiLink_;
    qreal appliedRatio_ = 0;  // the scale the device's rectangle was made at
    TMPNotifyValues notifyValue_ = nvSuccessful;
};

}  // namespace sonarium::vcl
