#pragma once
// The player on the session bus: the object /org/mpris/MediaPlayer2 with
// the root and player interfaces, under the name
// org.mpris.MediaPlayer2.sonarium. Requests act as the window's own
// controls; changes are announced with PropertiesChanged when the player
// shows them, never by polling.

#include "media_player_types.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace sonarium::ui {
class TfrmPrincipal;
}

namespace sonarium::desktop {

class MprisPlayer;

class MprisService : public QObject {
    Q_OBJECT
public:
    // Exports the player and takes its name; nullptr when there is no
    // session bus or another program holds the name (the player then runs
    // without it).
    static std::unique_ptr<MprisService> start(ui::TfrmPrincipal& window);
    ~MprisService() override;

    // What the desktop reads, from the player as it is now.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong positionUs() const;
    bool buttonEnabled(vcl::TMPBtnType button) const;
    bool canSeek() const;

    // Runs a request from the event loop, after the bus call has returned
    // and after the requests that came before it.
    void later(std::function<void()> request);

    // The requests, as the window's controls carry them out.
    void click(vcl::TMPBtnType button);
    void play();
    void pause();
    void playPause();
    void seekBy(qlonglong offsetUs);
    void setPosition(const QString& trackId, qlonglong positionUs);
    void openUri(const QString& uri);
    void raiseWindow();
    void quit();

private:
    MprisService(ui::TfrmPrincipal& window, QDBusConnection bus);
    void carryOutSoon();
    void refreshSoon();
    void announce();
    void seekTo(qlonglong us);
    std::optional<qlonglong> lengthUs() const;
    QString currentTrackPath() const;

    ui::TfrmPrincipal& window_;
    QDBusConnection bus_;
    MprisPlayer* player_;
    int track_ = 0;      // media opened since start; the current one while open
    bool open_ = false;  // whether a device was open at the last change
    QVariantMap announced_;
    bool seekPending_ = false;
    bool refreshPending_ = false;
    std::deque<std::function<void()>> requests_;  // from the bus, in order
};

}  // namespace sonarium::desktop
