#include "scroll_bar.h"

#include "application.h"

#include <QKeyEvent>

namespace sonarium::vcl {

TScrollBar::TScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!programChange_)
            RunHandler([this] { changed(); });
    });
}

void TScrollBar::SetMin(int min) { changeRange(min, std::max(min, maximum())); }

void TScrollBar::SetMax(int max) { changeRange(std::min(minimum(), max), max); }

void TScrollBar::changeRange(int min, int max)
{
    const int before = value();
    programChange_ = true;
    setRange(min, max);
    programChange_ = false;
    if (value() != before)
        changed();
}

void TScrollBar::SetPosition(int position)
{
    const int clamped = std::clamp(position, minimum(), maximum());
    if (clamped == value())
        return;
    programChange_ = true;
    setValue(clamped);
    programChange_ = false;
    changed();
}

void TScrollBar::keyPressEvent(QKeyEvent* event)
{
    // Qt's scroll bar inverts its controls for the wheel's sake, which also
    // turns the arrow keys round on a horizontal bar: the right arrow must
    // move towards the end.
    const bool horizontal = orientation() == Qt::Horizontal;
    const bool key = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (horizontal && key && event->modifiers() == Qt::NoModifier) {
        const bool forward = (event->key() == Qt::Key_Right) != isRightToLeft();
        triggerAction(forward ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
        return;
    }
    QScrollBar::keyPressEvent(event);
}

void TScrollBar::changed()
{
    setEnabled(true);
    if (OnChange)
        OnChange();
}

}  // namespace sonarium::vcl
