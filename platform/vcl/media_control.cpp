/*
 * Carries out the player's requests on one open device and tells listeners how they went. A
 * transport request tests that a device is open, asks the device, passes the result through check,
 * adjusts the enabled buttons when automatic enabling is on, and ends in tellMode. Play, Resume
 * and StartRecording also hand over a notification, whose outcome returns later through notified.
 * lastError_ is shared by nearly all of this, and Open has to succeed before a transport request
 * is accepted.
 */
#include "media_control.h"

#include "device_open.h"
#include "device_values.h"
#include "malloc_settings.h"
#include "media_device.h"

namespace sonarium::vcl {

using media::DeviceError;
using media::ErrorCode;

namespace {

const char* const kNoDeviceOpen = "No hay dispositivos MCI abiertos";

}  // namespace


// lastError_ is allocated once here and afterwards only written through, so the other methods
// dereference it without a null test.
TMediaControl::TMediaControl(QObject* parent) : QObject(parent), lastError_(std::make_unique<DeviceError>())
{
    connect(&display_, &TDisplayTarget::ScaleChanged, this, [this] { followScale(); });
}

// The device is closed directly and not through Close, so no signal goes out from an object that
// is being destroyed.
TMediaControl::~TMediaControl()
{
    if (device_)
        device_->close();
}

void TMediaControl::SetEnabledButtons(TButtonSet set)
{
    // Requests often ask for the set already in force, as Play does while playing; listeners hear
    // only real changes.
    if (set == enabled_)
        return;
    enabled_ = set;
    emit EnabledButtonsChanged(set);
}

void TMediaControl::SetAutoEnable(bool on)
{
    // Without a device the buttons go off at once. With one open the set stays as it is until the
    // next request or notification adjusts it.
    autoEnable_ = on;
    if (on && !device_)
        SetEnabledButtons({});
}

void TMediaControl::requireOpen() const
{
    if (!device_)
        throw EMCIDeviceError(QString::fromUtf8(kNoDeviceOpen));
}

// A success is stored too, which clears the error of an earlier request. The error is stored
// before Failed goes out, so a handler that reads Error or ErrorMessage finds this failure.
void TMediaControl::check(const DeviceError& error)
{
    *lastError_ = error;
    if (error) {
        emit Failed(error.text());
        // The throw skips the caller's own tellMode, so a mode changed by the refused request has
        // to be told here.
        tellMode();
        throw EMCIDeviceError(error.text());
    }
}

media::Notification TMediaControl::notification()
{
    return {this, [this](media::NotifyResult r) { notified(resultOf(r)); }};
}

void TMediaControl::notified(TMPNotifyValues result)
{
    notifyValue_ = result;
    // The result alone does not say that the device has stopped, so its mode is asked. If no
    // device is open by now, the buttons stay as they are.
    if (autoEnable_ && device_ && device_->mode() == media::Mode::Stopped)
        enableStopped();
    tellMode();
    emit Notified(result);
}

void TMediaControl::tellMode()
{
    const TMPModes mode = Mode();
    if (mode == toldMode_)
        return;
    // Remembered before the signal: a handler that makes another request comes back into tellMode,
    // and must not be told the same mode again.
    toldMode_ = mode;
    emit ModeChanged(mode);
}

void TMediaControl::Carry(TMPBtnType button)
{
    switch (button) {
    case btPlay: Play(); break;
    case btPause: Pause(); break;
    case btStop: Stop(); break;
    case btNext: Next(); break;
    case btPrev: Previous(); break;
    case btStep: Step(); break;
    case btBack: Back(); break;
    case btRecord: StartRecording(); break;
    case btEject: Eject(); break;
    }
}

// ---------------------------------------------------------------------------
// Opening and closing

void TMediaControl::Open()
{
    // The old device goes first, so a failed open leaves none open.
    Close();
    media::OpenRequest request;
    request.kind = kindOf(deviceType_);
    // A named kind opens the device itself; only automatic selection reads
    // the file name.
    if (deviceType_ == dtAutoSelect)
        request.fileName = fileName_;
    request.displayWindow = display_.Handle();
    // A rectangle given before the device opens is the first picture's.
    if (display_.HasRect())
        request.displayRect = display_.DeviceRect();

    DeviceError error;
    std::unique_ptr<media::MediaDevice> device = media::openDevice(request, error);
    *lastError_ = error;
    // openDevice may return no device and no error; DeviceNotReady then stands in, so that the
    // exception carries a failure code.
    if (!device) {
        if (!error)
            *lastError_ = DeviceError(ErrorCode::DeviceNotReady);
        emit Failed(lastError_->text());
        throw EMCIDeviceError(lastError_->text());
    }
    device_ = std::move(device);
    device_->watchTitle([this] { emit TitleChanged(); });

    // This must come before the format is read below, because that is the format put back after
    // the length is measured in frames. A refusal is stored but does not fail the open.
    if (deviceType_ == dtCDAudio)
        *lastError_ = device_->setTimeFormat(media::TimeFormat::Tmsf);

    // Step and Back move a tenth of the medium, counted in frames.
    frames_ = 0;
    const media::TimeFormat format = device_->timeFormat();
    // An error converts to true, so the negated call means that the device accepted frames. A
    // length of 1500 frames gives steps of 150.
    if (device_->capabilities().canStep && !device_->setTimeFormat(media::TimeFormat::Frames)) {
        std::uint32_t length = 0;
        if (!device_->length(length))
            frames_ = static_cast<int>(length / 10);
        device_->setTimeFormat(format);
    }
    // A 7-frame medium gives 7 / 10 = 0, and a device that cannot step leaves 0 as well; with 0,
    // Step and Back would ask for no movement.
    if (frames_ < 1)
        frames_ = 1;

    if (autoEnable_)
        enableAfterOpen();
    emit Opened();
    tellMode();
}

void TMediaControl::Close()
{
    if (!device_)
        return;
    device_->close();
    // The device is destroyed before memory is returned, so what it frees is included, and before
    // the signals, so handlers already find IsOpen false and Mode mpNotReady.
    device_.reset();
    // What the medium's threads freed goes back to the system now, not
    // when some later allocation happens to reuse it.
    ReturnFreedMemory();
    *lastError_ = {};
    if (autoEnable_)
        SetEnabledButtons({});
    emit Closed();
    tellMode();
}

// ---------------------------------------------------------------------------
// Transport

bool TMediaControl::atEnd() const
{
    // Needs an open device. A failed reading counts as not at the end, and so does a length of 0,
    // where 0 >= 0 would otherwise hold. With length 5000, position 4999 is not the end and 5000
    // is.
    std::uint32_t position = 0, length = 0;
    if (device_->position(position) || device_->length(length))
        return false;
    return length > 0 && position >= length;
}

void TMediaControl::Play()
{
    requireOpen();
    // If the rewind is refused, check throws and play is never asked for.
    if (autoRewind_ && atEnd())
        check(device_->seekToStart());
    check(device_->play(notification()));
    if (autoEnable_)
        enableRunning();
    tellMode();
}

void TMediaControl::Pause()
{
    requireOpen();
    if (device_->mode() == media::Mode::Paused) {
        Resume();
        return;
    }
    check(device_->pause());
    // Nothing is removed, so the Pause button keeps answering and a second click can resume.
    if (autoEnable_)
        enableFor({btPlay, btRecord}, {});
    tellMode();
}

void TMediaControl::Resume()
{
    requireOpen();
    check(device_->resume(notification()));
    if (autoEnable_)
        enableRunning();
    tellMode();
}

void TMediaControl::Stop()
{
    requireOpen();
    check(device_->stop());
    if (autoEnable_)
        enableStopped();
    tellMode();
}

void TMediaControl::Next()
{
    requireOpen();
    check(device_->seekToNextTrack());
    if (autoEnable_)
        enableStopped();
    tellMode();
}

void TMediaControl::Previous()
{
    requireOpen();
    check(device_->seekToPreviousTrack());
    if (autoEnable_)
        enableStopped();
    tellMode();
}

void TMediaControl::Rewind()
{
    requireOpen();
    check(device_->seekToStart());
    tellMode();
}

void TMediaControl::Step()
{
    requireOpen();
    if (autoRewind_ && atEnd())
        check(device_->seekToStart());
    check(device_->step(frames_));
    if (autoEnable_)
        enableStopped();
    tellMode();
}

void TMediaControl::Back()
{
    requireOpen();
    // No rewind at the end, unlike Step: moving back from there is an ordinary request.
    check(device_->step(-frames_));
    if (autoEnable_)
        enableStopped();
    tellMode();
}

void TMediaControl::StartRecording()
{
    requireOpen();
    check(device_->record(notification()));
    if (autoEnable_)
        enableRunning();
    tellMode();
}

void TMediaControl::Save()
{
    requireOpen();
    // With no file name nothing is asked of the device, and the last error stays as it was.
    if (fileName_.isEmpty())
        return;
    *lastError_ = device_->save(fileName_);
}

void TMediaControl::Eject()
{
    requireOpen();
    check(device_->eject());
    if (autoEnable_)
        enableStopped();
    tellMode();
}

// ---------------------------------------------------------------------------
// Status

std::uint32_t TMediaControl::Position() const
{
    // The device's result is dropped, so reading the position repeatedly does not overwrite the
    // last request's error.
    std::uint32_t value = 0;
    if (device_)
        device_->position(value);
    return value;
}

void TMediaControl::SetPosition(std::uint32_t value)
{
    requireOpen();
    *lastError_ = device_->seek(value);
    emit Sought();
    tellMode();
}

void TMediaControl::SeekSoon(std::uint32_t value)
{
    requireOpen();
    *lastError_ = device_->seekSoon(value);
    emit Sought();
    tellMode();
}

std::uint32_t TMediaControl::Length() const
{
    requireOpen();
    std::uint32_t value = 0;
    // check is not const, so Length, Tracks and TrackLength store the error and throw by
    // themselves, without emitting Failed. A successful reading leaves the stored error alone.
    if (DeviceError e = device_->length(value)) {
        *lastError_ = e;
        throw EMCIDeviceError(e.text());
    }
    return value;
}

std::uint32_t TMediaControl::Tracks() const
{
    requireOpen();
    std::uint32_t value = 0;
    if (DeviceError e = device_->trackCount(value)) {
        *lastError_ = e;
        throw EMCIDeviceError(e.text());
    }
    return value;
}

std::uint32_t TMediaControl::TrackLength(int track) const
{
    requireOpen();
    std::uint32_t value = 0;
    if (DeviceError e = device_->trackLength(track, value)) {
        *lastError_ = e;
        throw EMCIDeviceError(e.text());
    }
    return value;
}

TMPTimeFormats TMediaControl::TimeFormat() const
{
    requireOpen();
    return formatOf(device_->timeFormat());
}

void TMediaControl::SetTimeFormat(TMPTimeFormats format)
{
    // Ignored without a device, and not kept for the next open.
    if (!device_)
        return;
    *lastError_ = device_->setTimeFormat(formatOf(format), notification());
}

TMPModes TMediaControl::Mode() const
{
    if (!device_)
        return mpNotReady;
    return modeOf(device_->mode());
}

bool TMediaControl::CanPlay() const { return device_ && device_->capabilities().canPlay; }
bool TMediaControl::CanRecord() const { return device_ && device_->capabilities().canRecord; }
bool TMediaControl::CanEject() const { return device_ && device_->capabilities().canEject; }
bool TMediaControl::CanStep() const { return device_ && device_->capabilities().canStep; }
QString TMediaControl::Title() const { return device_ ? device_->title() : QString(); }
bool TMediaControl::HasVideo() const { return device_ && device_->capabilities().hasVideo; }

bool TMediaControl::FrameCounts(quint64& drawn, quint64& dropped) const
{
    // quint64 and std::uint64_t can be different types of the same size, so references to one
    // cannot always bind to the other. The caller's variables are untouched when the answer is
    // false.
    std::uint64_t d = 0;
    std::uint64_t l = 0;
    if (!device_ || !device_->frameCounts(d, l))
        return false;
    drawn = d;
    dropped = l;
    return true;
}

void TMediaControl::SetDisplay(QWidget* window)
{
    display_.SetWindow(window);
    if (!device_ || !device_->capabilities().hasVideo)
        return;
    *lastError_ = device_->setDisplayWindow(display_.Handle());
    // A window the device refuses is dropped, so later opens are not given it.
    if (*lastError_)
        display_.SetWindow(nullptr);
}

void TMediaControl::SetDisplayRect(const TRect& rect)
{
    display_.SetRect(rect);
    if (!device_ || !device_->capabilities().hasVideo)
        return;
    *lastError_ = device_->setDisplayRect(display_.DeviceRect());
}

void TMediaControl::followScale()
{
    // Nothing is lost by returning here: Open works out the device rectangle itself when it runs.
    if (!device_ || !device_->capabilities().hasVideo)
        return;
    *lastError_ = device_->setDisplayRect(display_.DeviceRect());
}

int TMediaControl::Error() const { return static_cast<int>(lastError_->code); }

QString TMediaControl::ErrorMessage() const { return lastError_->text(); }

// ---------------------------------------------------------------------------
// Enabling

void TMediaControl::enableAfterOpen()
{
    const media::Capabilities can = device_->capabilities();
    // Built from nothing, not from enabled_, so no button carries over from before. Pause and Stop
    // stay out until something runs.
    TButtonSet set{btNext, btPrev};
    if (can.canPlay)
        set = set + TButtonSet{btPlay};
    if (can.canStep)
        set = set + TButtonSet{btStep, btBack};
    if (can.canRecord)
        set = set + TButtonSet{btRecord};
    if (can.canEject)
        set = set + TButtonSet{btEject};
    SetEnabledButtons(set);
}

void TMediaControl::enableRunning() { enableFor({btPause, btStop}, {btPlay, btRecord}); }

void TMediaControl::enableStopped() { enableFor({btPlay, btRecord}, {btPause, btStop}); }

// Buttons in neither set keep their state, and removal comes last, so it wins for a button in
// both. From Play, Next and Prev, enableRunning leaves Next, Prev, Pause and Stop.
void TMediaControl::enableFor(TButtonSet add, TButtonSet remove)
{
    SetEnabledButtons(enabled_ + add - remove);
}

}  // namespace sonarium::vcl
