#include "media_player.h"

#include "application.h"
#include "device_open.h"
#include "media_device.h"
#include "time_format.h"

#include <QHBoxLayout>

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

}  // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent)
    : QWidget(parent), bar_(new TransportBar(this)), lastError_(std::make_unique<DeviceError>())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(253, 20);
    connect(bar_, &TransportBar::ButtonClicked, this, &TMediaPlayer::buttonClicked);
    if (autoEnable_)
        bar_->SetEnabledButtons({});
}

TMediaPlayer::~TMediaPlayer()
{
    if (device_)
        device_->close();
}

void TMediaPlayer::SetAutoEnable(bool on)
{
    autoEnable_ = on;
    if (on && !device_)
        bar_->SetEnabledButtons({});
}

void TMediaPlayer::requireOpen() const
{
    if (!device_)
        throw EMCIDeviceError(QString::fromUtf8(kNoDeviceOpen));
}

void TMediaPlayer::check(const DeviceError& error)
{
    *lastError_ = error;
    if (error)
        throw EMCIDeviceError(error.text());
}

media::Notification TMediaPlayer::notification()
{
    return {this, [this](media::NotifyResult r) { notified(static_cast<int>(r)); }};
}

void TMediaPlayer::notified(int result)
{
    notifyValue_ = static_cast<TMPNotifyValues>(result);
    if (autoEnable_ && device_ && device_->mode() == media::Mode::Stopped)
        enableStopped();
    if (OnNotify)
        RunHandler(OnNotify);
}

void TMediaPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        if (autoOpen_ && !device_)
            RunHandler([this] { Open(); });
    }
}

// ---------------------------------------------------------------------------
// Opening and closing

void TMediaPlayer::Open()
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
    if (displayRectSet_)
        request.displayRect = media::DisplayRect{displayRect_.Left, displayRect_.Top, displayRect_.Right, displayRect_.Bottom};

    DeviceError error;
    std::unique_ptr<media::MediaDevice> device = media::openDevice(request, error);
    *lastError_ = error;
    if (!device) {
        if (!error)
            *lastError_ = DeviceError(ErrorCode::DeviceNotReady);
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
}

void TMediaPlayer::Close()
{
    if (!device_)
        return;
    device_->close();
    device_.reset();
    *lastError_ = {};
    if (autoEnable_)
        bar_->SetEnabledButtons({});
}

// ---------------------------------------------------------------------------
// Transport

bool TMediaPlayer::atEnd() const
{
    std::uint32_t position = 0, length = 0;
    if (device_->position(position) || device_->length(length))
        return false;
    return length > 0 && position >= length;
}

void TMediaPlayer::Play()
{
    requireOpen();
    if (autoRewind_ && atEnd())
        check(device_->seekToStart());
    check(device_->play(notification()));
    if (autoEnable_)
        enableRunning();
}

void TMediaPlayer::Pause()
{
    requireOpen();
    if (device_->mode() == media::Mode::Paused) {
        Resume();
        return;
    }
    check(device_->pause());
    if (autoEnable_)
        enableFor({btPlay, btRecord}, {});
}

void TMediaPlayer::Resume()
{
    requireOpen();
    check(device_->resume(notification()));
    if (autoEnable_)
        enableRunning();
}

void TMediaPlayer::Stop()
{
    requireOpen();
    check(device_->stop());
    if (autoEnable_)
        enableStopped();
}

void TMediaPlayer::Next()
{
    requireOpen();
    check(device_->seekToNextTrack());
    if (autoEnable_)
        enableStopped();
}

void TMediaPlayer::Previous()
{
    requireOpen();
    check(device_->seekToPreviousTrack());
    if (autoEnable_)
        enableStopped();
}

void TMediaPlayer::Rewind()
{
    requireOpen();
    check(device_->seekToStart());
}

void TMediaPlayer::Step()
{
    requireOpen();
    if (autoRewind_ && atEnd())
        check(device_->seekToStart());
    check(device_->step(frames_));
    if (autoEnable_)
        enableStopped();
}

void TMediaPlayer::Back()
{
    requireOpen();
    check(device_->step(-frames_));
    if (autoEnable_)
        enableStopped();
}

void TMediaPlayer::StartRecording()
{
    requireOpen();
    check(device_->record(notification()));
    if (autoEnable_)
        enableRunning();
}

void TMediaPlayer::Save()
{
    requireOpen();
    if (fileName_.isEmpty())
        return;
    *lastError_ = device_->save(fileName_);
}

void TMediaPlayer::Eject()
{
    requireOpen();
    check(device_->eject());
    if (autoEnable_)
        enableStopped();
}

// ---------------------------------------------------------------------------
// Status

std::uint32_t TMediaPlayer::Position() const
{
    std::uint32_t value = 0;
    if (device_)
        device_->position(value);
    return value;
}

void TMediaPlayer::SetPosition(std::uint32_t value)
{
    requireOpen();
    *lastError_ = device_->seek(value);
}

std::uint32_t TMediaPlayer::Length() const
{
    requireOpen();
    std::uint32_t value = 0;
    if (DeviceError e = device_->length(value)) {
        *lastError_ = e;
        throw EMCIDeviceError(e.text());
    }
    return value;
}

std::uint32_t TMediaPlayer::Tracks() const
{
    requireOpen();
    std::uint32_t value = 0;
    if (DeviceError e = device_->trackCount(value)) {
        *lastError_ = e;
        throw EMCIDeviceError(e.text());
    }
    return value;
}

std::uint32_t TMediaPlayer::TrackLength(int track) const
{
    requireOpen();
    std::uint32_t value = 0;
    if (DeviceError e = device_->trackLength(track, value)) {
        *lastError_ = e;
        throw EMCIDeviceError(e.text());
    }
    return value;
}

TMPTimeFormats TMediaPlayer::TimeFormat() const
{
    requireOpen();
    return formatOf(device_->timeFormat());
}

void TMediaPlayer::SetTimeFormat(TMPTimeFormats format)
{
    if (!device_)
        return;
    *lastError_ = device_->setTimeFormat(formatOf(format), notification());
}

TMPModes TMediaPlayer::Mode() const
{
    if (!device_)
        return mpNotReady;
    return static_cast<TMPModes>(device_->mode());
}

bool TMediaPlayer::CanPlay() const { return device_ && device_->capabilities().canPlay; }
bool TMediaPlayer::CanRecord() const { return device_ && device_->capabilities().canRecord; }
bool TMediaPlayer::CanEject() const { return device_ && device_->capabilities().canEject; }
bool TMediaPlayer::CanStep() const { return device_ && device_->capabilities().canStep; }
bool TMediaPlayer::HasVideo() const { return device_ && device_->capabilities().hasVideo; }

bool TMediaPlayer::FrameCounts(quint64& drawn, quint64& dropped) const
{
    std::uint64_t d = 0;
    std::uint64_t l = 0;
    if (!device_ || !device_->frameCounts(d, l))
        return false;
    drawn = d;
    dropped = l;
    return true;
}

void TMediaPlayer::SetDisplay(QWidget* window)
{
    display_ = window;
    if (!device_ || !device_->capabilities().hasVideo)
        return;
    *lastError_ = device_->setDisplayWindow(handleOf(window));
    if (*lastError_)
        display_ = nullptr;
}

void TMediaPlayer::SetDisplayRect(const TRect& rect)
{
    displayRect_ = rect;
    displayRectSet_ = true;
    if (!device_ || !device_->capabilities().hasVideo)
        return;
    *lastError_ = device_->setDisplayRect({rect.Left, rect.Top, rect.Right, rect.Bottom});
}

int TMediaPlayer::Error() const { return static_cast<int>(lastError_->code); }

QString TMediaPlayer::ErrorMessage() const { return lastError_->text(); }

// ---------------------------------------------------------------------------
// The bar

void TMediaPlayer::buttonClicked(TMPBtnType button)
{
    RunHandler([this, button] {
        bool doDefault = true;
        if (OnClick)
            OnClick(button, doDefault);
        if (!doDefault)
            return;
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
    });
}

void TMediaPlayer::enableAfterOpen()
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
    bar_->SetEnabledButtons(set);
}

void TMediaPlayer::enableRunning() { enableFor({btPause, btStop}, {btPlay, btRecord}); }

void TMediaPlayer::enableStopped() { enableFor({btPlay, btRecord}, {btPause, btStop}); }

void TMediaPlayer::enableFor(TButtonSet add, TButtonSet remove)
{
    bar_->SetEnabledButtons(bar_->EnabledButtons() + add - remove);
}

}  // namespace sonarium::vcl
