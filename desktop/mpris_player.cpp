/*
 * Forwards the player interface of the bus to the service that owns this adaptor. Property reads
 * are answered directly from the service, while calls are wrapped in a lambda and put in its queue
 * through later(), so they run in the order they came. The caller gets no word of whether a call
 * took effect.
 */
#include "mpris_player.h"

#include "mpris_service.h"

namespace sonarium::desktop {

using namespace sonarium::vcl;

// Passing the service as parent makes it the owner of this adaptor and lets the bus find it when
// the service is registered with ExportAdaptors.
MprisPlayer::MprisPlayer(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayer::playbackStatus() const { return service_->playbackStatus(); }
QVariantMap MprisPlayer::metadata() const { return service_->metadata(); }
qlonglong MprisPlayer::position() const { return service_->positionUs(); }
bool MprisPlayer::canGoNext() const { return service_->buttonEnabled(btNext); }
bool MprisPlayer::canGoPrevious() const { return service_->buttonEnabled(btPrev); }
bool MprisPlayer::canPlay() const { return service_->buttonEnabled(btPlay); }
bool MprisPlayer::canPause() const { return service_->buttonEnabled(btPause); }
bool MprisPlayer::canSeek() const { return service_->canSeek(); }

// Each request is answered at once and carried out from the event loop, so
// that a message box it raises cannot hold the caller.
void MprisPlayer::Next() { service_->later([s = service_] { s->click(btNext); }); }
void MprisPlayer::Previous() { service_->later([s = service_] { s->click(btPrev); }); }
void MprisPlayer::Pause() { service_->later([s = service_] { s->pause(); }); }
void MprisPlayer::PlayPause() { service_->later([s = service_] { s->playPause(); }); }
void MprisPlayer::Stop() { service_->later([s = service_] { s->click(btStop); }); }
void MprisPlayer::Play() { service_->later([s = service_] { s->play(); }); }

void MprisPlayer::Seek(qlonglong Offset)
{
    service_->later([s = service_, Offset] { s->seekBy(Offset); });
}

void MprisPlayer::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    // The path is compared with the current track only when the request runs, so one meant for a
    // medium replaced in the meantime does nothing.
    service_->later([s = service_, id = TrackId.path(), Position] { s->setPosition(id, Position); });
}

void MprisPlayer::OpenUri(const QString& Uri)
{
    service_->later([s = service_, Uri] { s->openUri(Uri); });
}

}  // namespace sonarium::desktop
