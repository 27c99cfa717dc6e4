#pragma once
// The panel video is drawn on: a raised panel with a native window of its
// own, which the media player component hands to the device. The device
// draws in a child window inside it; the panel paints only its own
// background and bevel around that.

#include <QFrame>

namespace sonarium::vcl {

class TVideoPanel : public QFrame {
    Q_OBJECT
public:
    explicit TVideoPanel(QWidget* parent = nullptr);
};

}  // namespace sonarium::vcl
