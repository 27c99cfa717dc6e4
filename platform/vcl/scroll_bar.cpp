#include "scroll_bar.h"

#include "application.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <mutex>

namespace sonarium::vcl {

namespace {
// The style draws the thumb's outline and shade up to a pixel beyond its
// rectangle: a repaint takes in a few more.
constexpr int kThumbEdge = 3;

// The bar as accessibility clients read it. The toolkit tells a scroll bar
// as a scroll bar, whose value screen readers speak as a share of its
// range; the bar holds a value of its own (the seconds played), which they
// speak as it is only for a slider.
class AccessibleBar : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleBar(TScrollBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(bar()->value());
        return QAccessibleWidget::text(t);
    }

    // Set from outside, the value moves the bar as the user does.
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant& value) override { bar()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    TScrollBar* bar() const { return static_cast<TScrollBar*>(widget()); }
};

QAccessibleInterface* accessibleBar(const QString& className, QObject* object)
{
    if (className == QLatin1String(TScrollBar::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleBar(static_cast<TScrollBar*>(object));
    return nullptr;
}
}  // namespace

TScrollBar::TScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(accessibleBar); });
    // Reached by Tab; a click on the bar leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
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

QRect TScrollBar::thumbRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void TScrollBar::paintEvent(QPaintEvent* event)
{
    paintedThumb_ = thumbRect();
    QScrollBar::paintEvent(event);
}

void TScrollBar::sliderChange(SliderChange change)
{
    // The whole bar is repainted for a change of range, at the ends (whose
    // arrows are drawn as unavailable), for a user's move (which may show
    // pressed anywhere on the bar), and in any style but the toolkit's own,
    // the one known to draw the thumb within its edges.
    const auto atAnEnd = [this](int v) { return v == minimum() || v == maximum(); };
    const bool nearEnd = atAnEnd(value()) || atAnEnd(changedFrom_);
    changedFrom_ = value();
    const bool known = style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
    if (change != SliderValueChange || !programChange_ || nearEnd || !known || paintedThumb_.isNull() ||
        isSliderDown()) {
        QScrollBar::sliderChange(change);
        return;
    }
    const QRect thumb = thumbRect();
    if (thumb != paintedThumb_)
        update(thumb.united(paintedThumb_).adjusted(-kThumbEdge, -kThumbEdge, kThumbEdge, kThumbEdge));
}

void TScrollBar::changed()
{
    setEnabled(true);
    if (OnChange)
        OnChange();
}

}  // namespace sonarium::vcl
