#include "status_bar.h"

#include <QApplication>
#include <QStatusTipEvent>

namespace sonarium::vcl {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {}

TStatusBar::~TStatusBar()
{
    if (autoHint_)
        qApp->removeEventFilter(this);
}

void TStatusBar::SetPanels(const QList<int>& widths)
{
    qDeleteAll(panels_);
    panels_.clear();
    for (int w : widths) {
        auto* panel = new QLabel(this);
        panel->setFixedWidth(w);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        addWidget(panel);
        panels_.append(panel);
    }
}

QString TStatusBar::PanelText(int index) const
{
    QLabel* panel = Panel(index);
    return panel ? panel->text() : QString();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    if (QLabel* panel = Panel(index))
        panel->setText(text);
}

void TStatusBar::SetAutoHint(bool on)
{
    if (on == autoHint_)
        return;
    autoHint_ = on;
    // Hints reach the application from every window the main window owns,
    // its menus too, which are windows of their own.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TStatusBar::belongsToMyWindow(QObject* object) const
{
    // Menus are top-level windows, so follow the parents past window
    // boundaries up to the main window.
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget())
        if (w == window())
            return true;
    return false;
}

bool TStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::StatusTip && belongsToMyWindow(watched)) {
        SetPanelText(0, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}

}  // namespace sonarium::vcl
