#include "video_panel.h"

namespace sonarium::vcl {

TVideoPanel::TVideoPanel(QWidget* parent) : QFrame(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    // Its siblings stay inside the top-level window; only the panel needs a
    // window of its own.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAccessibleName(QString::fromUtf8("Pantalla de vídeo"));
    setAutoFillBackground(true);
}

}  // namespace sonarium::vcl
