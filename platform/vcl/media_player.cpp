/*
 * Joins the transport bar to the player that owns the device. Changes of the enabled set flow to
 * the bar, and clicks flow back through buttonClicked, where OnClick may cancel the request before
 * Carry makes it. Handlers and the automatic open run inside RunHandler.
 */
#include "media_player.h"

#include "application.h"

#include <QHBoxLayout>

namespace sonarium::vcl {

TMediaPlayer::TMediaPlayer(QWidget* parent)
    : QWidget(parent), bar_(new TransportBar(this)), control_(new TMediaControl(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(253, 20);
    // The signal connected next tells only later changes, so the starting set is copied by hand.
    bar_->SetEnabledButtons(control_->EnabledButtons());
    connect(control_, &TMediaControl::EnabledButtonsChanged, bar_, &TransportBar::SetEnabledButtons);
    connect(bar_, &TransportBar::ButtonClicked, this, &TMediaPlayer::buttonClicked);
    connect(control_, &TMediaControl::Notified, this, [this] {
        if (OnNotify)
            RunHandler(OnNotify);
    });
}

// The device is closed as the component goes, while the window its picture
// is drawn in is still there.
TMediaPlayer::~TMediaPlayer() { delete control_; }

void TMediaPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Set before opening, so a show event that arrives meanwhile does not open again.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (autoOpen_ && !control_->IsOpen())
            RunHandler([this] { Open(); });
    }
}

void TMediaPlayer::buttonClicked(TMPBtnType button)
{
    RunHandler([this, button] {
        bool doDefault = true;
        if (OnClick)
            OnClick(button, doDefault);
        if (doDefault)
            control_->Carry(button);
    });
}

}  // namespace sonarium::vcl
