#pragma once
// Tells when what the player shows may have changed: a medium opened or
// closed, playback started, paused, stopped or ended. The transport bar's
// buttons change their enabled state on each of these, so the watch listens
// to those changes; it never polls and adds nothing to the position timer.

#include <QObject>

namespace sonarium::ui {
class TfrmPrincipal;
}

namespace sonarium::desktop {

class PlayerWatch : public QObject {
    Q_OBJECT
public:
    explicit PlayerWatch(ui::TfrmPrincipal& window);

    // Whether the device was closed since the last call: a new medium was
    // opened since, or none is left.
    bool takeClosed();

signals:
    // Once for a burst of changes, from the event loop after the request
    // that made them has returned.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::TfrmPrincipal& window_;
    bool pending_ = false;
    bool closed_ = false;
};

}  // namespace sonarium::desktop
