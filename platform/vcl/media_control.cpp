#include "media_control.h"

#include "device_open.h"
#include "media_device.h"
#include "time_format.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace sonarium::vcl {

using media::DeviceError;
using media::ErrorCode;

namespace {

const char* const kNoDeviceOpen = "No hay dispositivos MCI abiertos";

media::DeviceKind kindOf(TMPDeviceTypes type)
{
    switch (type) {
    case dtAutoSelect: return media::DeviceKind::AutoSelect;
    case dtAVIVideo:
    case dtDigitalVideo: return media::DeviceKind::DigitalVideo;
    case dtCDAudio: return media::DeviceKind::CDAudio;
    case dtSequencer: return media::DeviceKind::Sequencer;
    case dtWaveAudio: return media::DeviceKind::WaveAudio;
    }
    return media::DeviceKind::AutoSelect;
}

media::TimeFormat formatOf(TMPTimeFormats format)
{
    switch (format) {
    case tfMilliseconds: return media::TimeFormat::Milliseconds;
    case tfHMS: return media::TimeFormat::Hms;
    case tfFrames: return media::TimeFormat::Frames;
    case tfTMSF: return media::TimeFormat::Tmsf;
    }
    return media::TimeFormat::Milliseconds;
}

TMPModes modeOf(media::Mode mode)
{
    switch (mode) {
    case media::Mode::NotReady: return mpNotReady;
    case media::Mode::Stopped: return mpStopped;
    case media::Mode::Playing: return mpPlaying;
    case media::Mode::Recording: return mpRecording;
    case media::Mode::Seeking: return mpSeeking;
    case media::Mode::Paused: return mpPaused;
    case media::Mode::Open: return mpOpen;
    }
    return mpNotReady;
}

TMPNotifyValues resultOf(media::NotifyResult result)
{
    switch (result) {
    case media::NotifyResult::Successful: return nvSuccessful;
    case media::NotifyResult::Superseded: return nvSuperseded;
    case media::NotifyResult::Aborted: return nvAborted;
    case media::NotifyResult::Failure: return nvFailure;
    }
    return nvFailure;
}

TMPTimeFormats formatOf(media::TimeFormat format)
{
    switch (format) {
    case media::TimeFormat::Milliseconds: return tfMilliseconds;
    case media::TimeFormat::Hms: return tfHMS;
    case media::TimeFormat::Frames: return tfFrames;
    case media::TimeFormat::Tmsf: return tfTMSF;
    }
    return tfMilliseconds;
}

media::WindowHandle handleOf(QWidget* window)
{
    return window ? static_cast<media::WindowHandle>(window->winId()) : 0;
}

// A logical coordinate in device pixels, rounded down or up. The small
// allowance keeps a product such as 100 x 1.1 from rounding a whole pixel
// the wrong way.
int deviceDown(int logical, qreal ratio) { return static_cast<int>(std::floor(logical * ratio + 1e-6)); }
int deviceUp(int logical, qreal ratio) { return static_cast<int>(std::ceil(logical * ratio - 1e-6)); }

}  // namespace


TMediaControl::TMediaControl(QObject* parent) : QObject(parent), lastError_(std::make_unique<DeviceError>()) {}

TMediaControl::~TMediaControl()
{
    if (device_)
        device_->close();
}

void TMediaControl::SetEnabledButtons(TButtonSet set)
{
    if (set == enabled_)
        return;
    enabled_ = set;
    emit EnabledButtonsChanged(set);
}

void TMediaControl::SetAutoEnable(bool on)
{
    autoEnable_ = on;
    if (on && !device_)
        SetEnabledButtons({});
}

void TMediaControl::requireOpen() const
{
    if (!device_)
        throw EMCIDeviceError(QString::fromUtf8(kNoDeviceOpen));
}

void TMediaControl::check(const DeviceError& error)
{
    *lastError_ = error;
    if (error) {
        emit Failed(error.text());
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
    Close();
    media::OpenRequest request;
    request.kind = kindOf(deviceType_);
    // A named kind opens the device itself; only automatic selection reads
    // the file name.
    if (deviceType_ == dtAutoSelect)
        request.fileName = fileName_;
    request.displayWindow = handleOf(display_);
    // A rectangle given before the device opens is the first picture's.
    if (displayRectSet_) {
        request.displayRect = deviceRect();
        appliedRatio_ = displayRatio();
    }

    DeviceError error;
    std::unique_ptr<media::MediaDevice> device = media::openDevice(request, error);
    *lastError_ = error;
    if (!device) {
        if (!error)
            *lastError_ = DeviceError(ErrorCode::DeviceNotReady);
        emit Failed(lastError_->text());
        throw EMCIDeviceError(lastError_->text());
    }
    device_ = std::move(device);

    if (deviceType_ == dtCDAudio)
        *lastError_ = device_->setTimeFormat(media::TimeFormat::Tmsf);

    // Step and Back move a tenth of the medium, counted in frames.
    frames_ = 0;
    const media::TimeFormat format = device_->timeFormat();
    if (device_->capabilities().canStep && !device_->setTimeFormat(media::TimeFormat::Frames)) {
        std::uint32_t length = 0;
        if (!device_->length(length))
            frames_ = static_cast<int>(length / 10);
        device_->setTimeFormat(format);
    }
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
    device_.reset();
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
    std::uint32_t position = 0, length = 0;
    if (device_->position(position) || device_->length(length))
        return false;
    return length > 0 && position >= length;
}

void TMediaControl::Play()
{
    requireOpen();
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

std::uint32_t TMediaControl::Length() const
{
    requireOpen();
    std::uint32_t value = 0;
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
    if (display_ != window && display_)
        display_->removeEventFilter(this);
    display_ = window;
    watchDisplay();
    if (!device_ || !device_->capabilities().hasVideo)
        return;
    *lastError_ = device_->setDisplayWindow(handleOf(window));
    if (*lastError_)
        display_ = nullptr;
}

void TMediaControl::SetDisplayRect(const TRect& rect)
{
    displayRect_ = rect;
    displayRectSet_ = true;
    if (!device_ || !device_->capabilities().hasVideo)
        return;
    appliedRatio_ = displayRatio();
    *lastError_ = device_->setDisplayRect(deviceRect());
}

qreal TMediaControl::displayRatio() const
{
    return display_ ? display_->devicePixelRatioF() : qGuiApp->devicePixelRatio();
}

// The X server and GStreamer count the screen's pixels; a scaled window's
// rectangle is larger there. The edges go outward, so that at a fractional
// scale the picture still covers every pixel of the area asked for (the
// display window clips what lies past its edge). A natural-size rectangle
// keeps its right and bottom at 0.
media::DisplayRect TMediaControl::deviceRect() const
{
    const qreal ratio = displayRatio();
    const TRect& r = displayRect_;
    if (r.Right == 0 && r.Bottom == 0)
        return {deviceDown(r.Left, ratio), deviceDown(r.Top, ratio), 0, 0};
    return {deviceDown(r.Left, ratio), deviceDown(r.Top, ratio), deviceUp(r.Right, ratio), deviceUp(r.Bottom, ratio)};
}

// The scale of the display window changes when its window goes to another
// screen or when the screen's scale changes; its logical size may stay the
// same, so no resize says so. Watched: the display widget (Qt tells each
// widget that its screen changed), its top-level window (its screen, its
// exposures, which follow any change of scale) and that screen's density.
void TMediaControl::watchDisplay()
{
    if (!display_)
        return;
    display_->removeEventFilter(this);
    display_->installEventFilter(this);
    QWindow* top = display_->window()->windowHandle();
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

void TMediaControl::followScale()
{
    watchDisplay();
    if (!display_ || !displayRectSet_ || !device_ || !device_->capabilities().hasVideo)
        return;
    if (qFuzzyCompare(displayRatio(), appliedRatio_))
        return;
    appliedRatio_ = displayRatio();
    *lastError_ = device_->setDisplayRect(deviceRect());
}

bool TMediaControl::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
    case QEvent::Expose:
    case QEvent::Show:
        if (watched == display_ || watched == watchedWindow_)
            followScale();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

int TMediaControl::Error() const { return static_cast<int>(lastError_->code); }

QString TMediaControl::ErrorMessage() const { return lastError_->text(); }

// ---------------------------------------------------------------------------
// Enabling

void TMediaControl::enableAfterOpen()
{
    const media::Capabilities can = device_->capabilities();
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

void TMediaControl::enableFor(TButtonSet add, TButtonSet remove)
{
    SetEnabledButtons(enabled_ + add - remove);
}

}  // namespace sonarium::vcl
