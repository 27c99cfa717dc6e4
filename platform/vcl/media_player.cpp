#include "media_player.h"

#include "application.h"
#include "device_open.h"
#include "media_device.h"
#include "time_format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScreen>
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
QString TMediaPlayer::Title() const { return device_ ? device_->title() : QString(); }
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

void TMediaPlayer::SetDisplayRect(const TRect& rect)
{
    displayRect_ = rect;
    displayRectSet_ = true;
    if (!device_ || !device_->capabilities().hasVideo)
        return;
    appliedRatio_ = displayRatio();
    *lastError_ = device_->setDisplayRect(deviceRect());
}

qreal TMediaPlayer::displayRatio() const { return display_ ? display_->devicePixelRatioF() : devicePixelRatioF(); }

// The X server and GStreamer count the screen's pixels; a scaled window's
// rectangle is larger there. The edges go outward, so that at a fractional
// scale the picture still covers every pixel of the area asked for (the
// display window clips what lies past its edge). A natural-size rectangle
// keeps its right and bottom at 0.
media::DisplayRect TMediaPlayer::deviceRect() const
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
void TMediaPlayer::watchDisplay()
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

void TMediaPlayer::followScale()
{
    watchDisplay();
    if (!display_ || !displayRectSet_ || !device_ || !device_->capabilities().hasVideo)
        return;
    if (qFuzzyCompare(displayRatio(), appliedRatio_))
        return;
    appliedRatio_ = displayRatio();
    *lastError_ = device_->setDisplayRect(deviceRect());
}

bool TMediaPlayer::eventFilter(QObject* watched, QEvent* event)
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
    return QWidget::eventFilter(watched, event);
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
