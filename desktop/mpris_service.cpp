/*
 * Links the main window's player to the session bus. Signals from the player's control queue one
 * refresh, which compares the current values with the last announced ones and sends those that
 * differ. Calls from the two adaptors enter one deque and run one by one from the event loop, by
 * clicking the bar's buttons or calling the window. The service holds only a reference to the
 * window, so the window must outlive it.
 */
#include "mpris_service.h"

#include "application.h"
#include "desktop_names.h"
#include "frm_principal.h"
#include "mpris_player.h"
#include "mpris_root.h"
#include "mpris_values.h"
#include "open_from_outside.h"

#include <QAbstractButton>
#include <QDBusMessage>
#include <QUrl>

namespace sonarium::desktop {

using namespace sonarium::vcl;

namespace {

const char* const kStatus = "PlaybackStatus";
const char* const kMetadata = "Metadata";

}  // namespace

std::unique_ptr<MprisService> MprisService::start(ui::TfrmPrincipal& window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    // The constructor creates the adaptors that ExportAdaptors publishes below, so it has to run
    // before the object is registered.
    std::unique_ptr<MprisService> service(new MprisService(window, bus));
    // The object first, so that whoever sees the name appear finds it.
    if (!bus.registerObject(QString::fromLatin1(names::kObjectPath), service.get(),
                            QDBusConnection::ExportAdaptors))
        return nullptr;
    if (!bus.registerService(QString::fromLatin1(names::kBusName))) {
        bus.unregisterObject(QString::fromLatin1(names::kObjectPath));
        return nullptr;
    }
    return service;
}

MprisService::MprisService(ui::TfrmPrincipal& window, QDBusConnection bus) : window_(window), bus_(std::move(bus))
{
    // Owned by this service, which the adaptor's constructor passes on as its QObject parent.
    new MprisRoot(this);
    player_ = new MprisPlayer(this);
    // What the player tells; one announcement for each burst.
    TMediaControl* control = window.Control->Player();
    // The new number gives each opened medium its own track path, so a SetPosition meant for the
    // previous one no longer matches.
    connect(control, &TMediaControl::Opened, this, [this] {
        ++track_;
        open_ = true;
        refreshSoon();
    });
    connect(control, &TMediaControl::Closed, this, [this] {
        open_ = false;
        refreshSoon();
    });
    connect(control, &TMediaControl::TitleChanged, this, &MprisService::refreshSoon);
    connect(control, &TMediaControl::ModeChanged, this, &MprisService::refreshSoon);
    connect(control, &TMediaControl::Notified, this, &MprisService::refreshSoon);
    connect(control, &TMediaControl::EnabledButtonsChanged, this, &MprisService::refreshSoon);
    // A move of the position bar by the user, or a seek of ours.
    connect(control, &TMediaControl::Sought, this, [this] {
        // Several moves before the event loop runs give one Seeked, with the position read then
        // and not at the first move.
        if (seekPending_)
            return;
        seekPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                seekPending_ = false;
                if (window_.Control->IsOpen())
                    emit player_->Seeked(positionUs());
            },
            Qt::QueuedConnection);
    });
    // A medium opened before the service existed sent it no Opened signal, so it is counted here,
    // as track 1.
    open_ = window.Control->IsOpen();
    if (open_)
        ++track_;
    // Only fills announced_ as the base for later comparisons: the first call sends nothing.
    announce();
}

MprisService::~MprisService()
{
    bus_.unregisterService(QString::fromLatin1(names::kBusName));
    bus_.unregisterObject(QString::fromLatin1(names::kObjectPath));
}

void MprisService::later(std::function<void()> request)
{
    requests_.push_back(std::move(request));
    // With more than one waiting, a step is already queued and queues the next one itself.
    if (requests_.size() == 1)
        carryOutSoon();
}

// Each request waits its turn in the event loop: whatever the window queued
// before it (the notifications of an open the bus asked for just before)
// is handled first, as it would be before a user's next click.
void MprisService::carryOutSoon()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A running request has already left the deque. If it opens a nested event loop and
            // later() is called there, both later() and the check after request() can queue a step
            // for the same entry; the second step then finds the deque empty.
            if (requests_.empty())
                return;
            // Taken out before it runs, so that a nested event loop cannot run the same request
            // twice.
            const std::function<void()> request = std::move(requests_.front());
            requests_.pop_front();
            request();
            if (!requests_.empty())
                carryOutSoon();
        },
        Qt::QueuedConnection);
}

void MprisService::refreshSoon()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before announcing, so that a change signalled meanwhile queues another
            // round.
            refreshPending_ = false;
            announce();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Values

QString MprisService::playbackStatus() const { return desktop::playbackStatus(window_.Control->Mode()); }

bool MprisService::buttonEnabled(TMPBtnType button) const { return window_.Control->EnabledButtons().Contains(button); }

// The position bar seeks whenever a device is open, and so do the bar's
// Next and Previous buttons.
bool MprisService::canSeek() const { return buttonEnabled(btNext) || buttonEnabled(btPrev); }

qlonglong MprisService::positionUs() const
{
    if (!window_.Control->IsOpen())
        return 0;
    return toMicroseconds(window_.Control->TimeFormat(), window_.Control->Position()).value_or(0);
}

std::optional<qlonglong> MprisService::lengthUs() const
{
    if (!window_.Control->IsOpen())
        return std::nullopt;
    // If the length cannot be read, the metadata goes without it, and seekBy() and setPosition()
    // do nothing.
    try {
        return toMicroseconds(window_.Control->TimeFormat(), window_.Control->Length());
    } catch (const Exception&) {
        return std::nullopt;
    }
}

QString MprisService::currentTrackPath() const
{
    return open_ ? trackPath(track_) : QString::fromLatin1(names::kNoTrack);
}

QVariantMap MprisService::metadata() const
{
    TrackInfo info;
    if (open_ && window_.Control->IsOpen()) {
        info.track = track_;
        info.fileName = window_.Control->FileName();
        // A file's title comes from its tags, as the open medium told them.
        if (window_.Control->DeviceType() == dtAutoSelect)
            info.title = window_.Control->Title();
        info.lengthUs = lengthUs();
    }
    return trackMetadata(info);
}

// ---------------------------------------------------------------------------
// Announcing changes

void MprisService::announce()
{
    // Position is left out: MPRIS does not announce it through PropertiesChanged, and jumps go out
    // as Seeked instead.
    const QVariantMap now{
        {QString::fromLatin1(kStatus), playbackStatus()},
        {QString::fromLatin1(kMetadata), metadata()},
        {QStringLiteral("CanPlay"), buttonEnabled(btPlay)},
        {QStringLiteral("CanPause"), buttonEnabled(btPause)},
        {QStringLiteral("CanGoNext"), buttonEnabled(btNext)},
        {QStringLiteral("CanGoPrevious"), buttonEnabled(btPrev)},
        {QStringLiteral("CanSeek"), canSeek()},
    };
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    const bool first = announced_.isEmpty();
    announced_ = now;
    if (changed.isEmpty() || first)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(names::kObjectPath),
                                                     QString::fromLatin1(names::kPropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The interface, the changed values, then the properties invalidated without a value: none,
    // since each change carries its value.
    signal << QString::fromLatin1(names::kPlayerInterface) << changed << QStringList();
    bus_.send(signal);
}

// ---------------------------------------------------------------------------
// Requests

void MprisService::click(TMPBtnType button)
{
    // A user cannot reach the bar while a dialog of the window is up, nor
    // click a disabled button; neither can the desktop.
    if (!windowTakesCommands())
        return;
    if (buttonEnabled(button))
        window_.Control->Bar()->Button(button)->click();
}

void MprisService::play()
{
    // Recording also reads as Playing, so Play leaves it alone; in any other mode the button is
    // clicked if enabled.
    if (playbackStatus() != QLatin1String("Playing"))
        click(btPlay);
}

// The bar's Pause button resumes a paused device; the desktop's Pause only
// ever pauses.
void MprisService::pause()
{
    if (playbackStatus() == QLatin1String("Playing"))
        click(btPause);
}

void MprisService::playPause()
{
    if (playbackStatus() == QLatin1String("Playing"))
        click(btPause);
    else
        click(btPlay);
}

void MprisService::seekBy(qlonglong offsetUs)
{
    if (!windowTakesCommands() || !canSeek())
        return;
    const std::optional<qlonglong> length = lengthUs();
    if (!length)
        return;
    // A target before the start becomes 0: at 5 s, an offset of -8 s seeks to 0. At 175 s of 180
    // s, +10 s gives 185 s and clicks Next, while +5 s gives exactly 180 s and still seeks.
    const qlonglong to = std::max<qlonglong>(0, positionUs() + offsetUs);
    // Past the end is where the bar's Next button goes.
    if (to > *length)
        click(btNext);
    else
        seekTo(to);
}

void MprisService::setPosition(const QString& trackId, qlonglong positionUs)
{
    if (!windowTakesCommands() || !canSeek() || trackId != currentTrackPath())
        return;
    const std::optional<qlonglong> length = lengthUs();
    // Unlike in seekBy(), a target out of range is ignored, not clamped: with a length of
    // 180000000, 180000001 does nothing.
    if (!length || positionUs < 0 || positionUs > *length)
        return;
    seekTo(positionUs);
}

void MprisService::seekTo(qlonglong us)
{
    const std::optional<std::uint32_t> value = fromMicroseconds(window_.Control->TimeFormat(), us);
    // There is no value when the time format has no conversion or the time does not fit it; the
    // position then stays as it is.
    if (value)
        RunHandler([&] { window_.IrAPosicion(*value); });
}

void MprisService::openUri(const QString& uri)
{
    if (windowTakesCommands())
        openMedium(window_, mediumFromUrl(QUrl(uri)));
}

void MprisService::raiseWindow()
{
    // Clears only the minimized flag, so a maximized window comes back maximized.
    if (window_.isMinimized())
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void MprisService::quit()
{
    if (windowTakesCommands())
        window_.ActSalir->Execute();
}

}  // namespace sonarium::desktop
