#pragma once
// A scroll bar whose position clamps to its range, raises the change event
// only when the value really changes (for the program's changes and the
// user's alike) and enables the bar whenever it changes. Tab reaches it,
// and its keys move it as the mouse does; accessibility clients read it as
// a slider: its name, its value and its range.

#include <QScrollBar>
#include <functional>

namespace sonarium::vcl {

class TScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TScrollBar(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    void SetMin(int min);
    int Max() const { return maximum(); }
    void SetMax(int max);
    int Position() const { return value(); }
    void SetPosition(int position);
    int SmallChange() const { return singleStep(); }
    void SetSmallChange(int step) { setSingleStep(step); }
    int LargeChange() const { return pageStep(); }
    void SetLargeChange(int step) { setPageStep(step); }

    // The change event. A program change raises it in the caller's stack,
    // so the caller sees what it raises; a user's move reports it through
    // the application's default error report.
    std::function<void()> OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A program's move repaints only where the thumb was and is: while a
    // medium plays the bar moves every second, and the groove, the arrows
    // and the rest of the bar look the same before and after.
    void sliderChange(SliderChange change) override;

private:
    void changeRange(int min, int max);
    void changed();
    QRect thumbRect() const;

    bool programChange_ = false;
    // Where the thumb was when the bar was last painted.
    QRect paintedThumb_;
    // The value at the last change.
    int changedFrom_ = 0;
};

}  // namespace sonarium::vcl
