#pragma once
// The media player component's bar of nine buttons. It only shows buttons
// and reports clicks; which are enabled is decided by the component.

#include "media_player_types.h"

#include <QToolButton>
#include <QWidget>
#include <array>

namespace sonarium::vcl {

class TransportButton : public QToolButton {
    Q_OBJECT
public:
    TransportButton(TMPBtnType type, QWidget* parent);
    TMPBtnType Type() const { return type_; }
    void SetColoured(bool coloured);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TMPBtnType type_;
    bool coloured_ = true;
};

class TransportBar : public QWidget {
    Q_OBJECT
public:
    explicit TransportBar(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    TransportButton* Button(TMPBtnType type) const { return buttons_[type]; }

    TButtonSet EnabledButtons() const;
    void SetEnabledButtons(TButtonSet set);
    TButtonSet VisibleButtons() const { return visible_; }
    void SetVisibleButtons(TButtonSet set);
    TButtonSet ColoredButtons() const { return coloured_; }
    void SetColoredButtons(TButtonSet set);

    // The Spanish name of a button, as its tool tip and accessible name.
    static QString ButtonName(TMPBtnType type);

signals:
    void ButtonClicked(sonarium::vcl::TMPBtnType type);

private:
    std::array<TransportButton*, kButtonCount> buttons_{};
    TButtonSet visible_ = TButtonSet::All();
    TButtonSet coloured_ = TButtonSet::All();
};

}  // namespace sonarium::vcl
