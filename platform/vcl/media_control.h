#pragma once
// The player without its bar: one open device of the media device layer,
// the requests made to it, their errors, and which transport buttons the
// requests leave enabled. It tells what happens as signals, so that the
// bar, the window's handlers and anything else that follows the player
// subscribe instead of looking. Requests that need an open device raise
// EMCIDeviceError("No hay dispositivos MCI abiertos") when none is open; a
// refused request raises EMCIDeviceError with the device layer's text,
// except the time-format request and, once a device is open, seek, save and
// the display operations, which only store the error code. Close never
// raises.

#include "display_target.h"
#include "exception.h"
#include "media_player_types.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

namespace sonarium::media {
class MediaDevice;
struct DeviceError;
struct Notification;
}  // namespace sonarium::media

namespace sonarium::vcl {

class TMediaControl : public QObject {
    Q_OBJECT
public:
    explicit TMediaControl(QObject* parent = nullptr);
    ~TMediaControl() override;

    // What the next open uses.
    TMPDeviceTypes DeviceType() const { return deviceType_; }
    void SetDeviceType(TMPDeviceTypes type) { deviceType_ = type; }
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }
    // Every device of ours belongs to one player; the property is kept as
    // the window sets it.
    bool Shareable() const { return shareable_; }
    void SetShareable(bool shareable) { shareable_ = shareable; }

    // Play and Step start from the beginning when the device is at the end.
    bool AutoRewind() const { return autoRewind_; }
    void SetAutoRewind(bool on) { autoRewind_ = on; }

    // The buttons that answer a click. With automatic enabling on, every
    // request sets them as its rule says (all off while no device is open).
    TButtonSet EnabledButtons() const { return enabled_; }
    void SetEnabledButtons(TButtonSet set);
    bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool on);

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
    // What a click on a button asks for.
    void Carry(TMPBtnType button);

    bool IsOpen() const { return device_ != nullptr; }
    // The open medium's title, from its tags; empty when it has none.
    QString Title() const;
    // In the current time format. Reading never raises; with no device the
    // value means nothing. Writing seeks and waits.
    std::uint32_t Position() const;
    void SetPosition(std::uint32_t value);
    // Seeks as SetPosition does, without waiting: for the values of a
    // thumb being dragged, of which only the last one asked for while a
    // seek is under way is made once it has landed. Position reads the
    // value asked for until then.
    void SeekSoon(std::uint32_t value);
    std::uint32_t Length() const;
    std::uint32_t Tracks() const;
    std::uint32_t TrackLength(int track) const;
    TMPTimeFormats TimeFormat() const;
    void SetTimeFormat(TMPTimeFormats format);
    TMPModes Mode() const;
    // Frames that Step and Back move: a tenth of the length, set at open.
    int Frames() const { return frames_; }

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
    QWidget* Display() const { return display_.Window(); }
    void SetDisplay(QWidget* window);
    TRect DisplayRect() const { return display_.Rect(); }
    void SetDisplayRect(const TRect& rect);

    // The last request's result and the device layer's text for it.
    int Error() const;
    QString ErrorMessage() const;
    // How the request behind the last notification ended.
    TMPNotifyValues NotifyValue() const { return notifyValue_; }

signals:
    // A device was opened (after the one before was closed); its length is
    // known, and so are the tags it read while opening.
    void Opened();
    // The open medium told a new title (Title has it).
    void TitleChanged();
    // The open device was closed; none is open now.
    void Closed();
    // The device's mode changed, told after the request or notification
    // that changed it.
    void ModeChanged(sonarium::vcl::TMPModes mode);
    // A request that asked for notification has ended, whatever the
    // outcome (NotifyValue says how).
    void Notified(sonarium::vcl::TMPNotifyValues result);
    // The set of buttons that answer changed.
    void EnabledButtonsChanged(sonarium::vcl::TButtonSet set);
    // The device was moved to a position by SetPosition.
    void Sought();
    // A request failed and raised; the text is the device layer's.
    void Failed(const QString& message);

private:
    void requireOpen() const;
    void check(const media::DeviceError& error);
    media::Notification notification();
    void notified(TMPNotifyValues result);
    bool atEnd() const;
    // Tells the mode when it differs from the one last told.
    void tellMode();
    // Gives the device the display rectangle again at the window's new
    // scale.
    void followScale();

    // Automatic enabling after each kind of request.
    void enableAfterOpen();
    void enableRunning();
    void enableStopped();
    void enableFor(TButtonSet add, TButtonSet remove);

    std::unique_ptr<media::MediaDevice> device_;
    std::unique_ptr<media::DeviceError> lastError_;
    TMPDeviceTypes deviceType_ = dtAutoSelect;
    QString fileName_;
    bool shareable_ = false;
    bool autoEnable_ = true;
    bool autoRewind_ = true;
    TButtonSet enabled_;
    TMPModes toldMode_ = mpNotReady;
    int frames_ = 0;
    TDisplayTarget display_;
    TMPNotifyValues notifyValue_ = nvSuccessful;
};

}  // namespace sonarium::vcl
