#pragma once
// The media player component: the transport bar over the player
// (TMediaControl), which owns the device, its requests and which buttons
// answer. The component shows the bar as the player's enabled set says,
// turns a click into OnClick and the button's request, and raises OnNotify
// when a request that asked for notification has ended. Whatever else
// follows the player subscribes to Player()'s signals.

#include "media_control.h"
#include "media_player_types.h"
#include "transport_bar.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace sonarium::vcl {

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    // The player the bar drives.
    TMediaControl* Player() const { return control_; }

    // What the next open uses.
    TMPDeviceTypes DeviceType() const { return control_->DeviceType(); }
    void SetDeviceType(TMPDeviceTypes type) { control_->SetDeviceType(type); }
    QString FileName() const { return control_->FileName(); }
    void SetFileName(const QString& name) { control_->SetFileName(name); }
    bool Shareable() const { return control_->Shareable(); }
    void SetShareable(bool shareable) { control_->SetShareable(shareable); }

    // Behaviour.
    bool AutoEnable() const { return control_->AutoEnable(); }
    void SetAutoEnable(bool on) { control_->SetAutoEnable(on); }
    // Opens the device when the component is first shown.
    bool AutoOpen() const { return autoOpen_; }
    void SetAutoOpen(bool on) { autoOpen_ = on; }
    bool AutoRewind() const { return control_->AutoRewind(); }
    void SetAutoRewind(bool on) { control_->SetAutoRewind(on); }

    // The bar.
    TransportBar* Bar() const { return bar_; }
    TButtonSet EnabledButtons() const { return control_->EnabledButtons(); }
    void SetEnabledButtons(TButtonSet set) { control_->SetEnabledButtons(set); }
    TButtonSet VisibleButtons() const { return bar_->VisibleButtons(); }
    void SetVisibleButtons(TButtonSet set) { bar_->SetVisibleButtons(set); }
    TButtonSet ColoredButtons() const { return bar_->ColoredButtons(); }
    void SetColoredButtons(TButtonSet set) { bar_->SetColoredButtons(set); }

    // Operations on the device (see TMediaControl).
    void Open() { control_->Open(); }
    void Close() { control_->Close(); }
    void Play() { control_->Play(); }
    void Pause() { control_->Pause(); }
    void Resume() { control_->Resume(); }
    void Stop() { control_->Stop(); }
    void Next() { control_->Next(); }
    void Previous() { control_->Previous(); }
    void Step() { control_->Step(); }
    void Back() { control_->Back(); }
    void Rewind() { control_->Rewind(); }
    void StartRecording() { control_->StartRecording(); }
    void Save() { control_->Save(); }
    void Eject() { control_->Eject(); }

    bool IsOpen() const { return control_->IsOpen(); }
    QString Title() const { return control_->Title(); }
    std::uint32_t Position() const { return control_->Position(); }
    void SetPosition(std::uint32_t value) { control_->SetPosition(value); }
    void SeekSoon(std::uint32_t value) { control_->SeekSoon(value); }
    std::uint32_t Length() const { return control_->Length(); }
    std::uint32_t Tracks() const { return control_->Tracks(); }
    std::uint32_t TrackLength(int track) const { return control_->TrackLength(track); }
    TMPTimeFormats TimeFormat() const { return control_->TimeFormat(); }
    void SetTimeFormat(TMPTimeFormats format) { control_->SetTimeFormat(format); }
    TMPModes Mode() const { return control_->Mode(); }
    int Frames() const { return control_->Frames(); }

    bool CanPlay() const { return control_->CanPlay(); }
    bool CanRecord() const { return control_->CanRecord(); }
    bool CanEject() const { return control_->CanEject(); }
    bool CanStep() const { return control_->CanStep(); }
    bool HasVideo() const { return control_->HasVideo(); }
    bool FrameCounts(quint64& drawn, quint64& dropped) const { return control_->FrameCounts(drawn, dropped); }

    QWidget* Display() const { return control_->Display(); }
    void SetDisplay(QWidget* window) { control_->SetDisplay(window); }
    TRect DisplayRect() const { return control_->DisplayRect(); }
    void SetDisplayRect(const TRect& rect) { control_->SetDisplayRect(rect); }

    int Error() const { return control_->Error(); }
    QString ErrorMessage() const { return control_->ErrorMessage(); }
    TMPNotifyValues NotifyValue() const { return control_->NotifyValue(); }

    // Raised by a click on an enabled button, before the button's own
    // action; clearing DoDefault skips the action.
    std::function<void(TMPBtnType Button, bool& DoDefault)> OnClick;
    // Raised on the GUI thread when a request that asked for notification
    // has ended, whatever the outcome.
    std::function<void()> OnNotify;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buttonClicked(TMPBtnType button);

    TransportBar* bar_;
    TMediaControl* control_;
    bool autoOpen_ = false;
    bool shownOnce_ = false;
};

}  // namespace sonarium::vcl
