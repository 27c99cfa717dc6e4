#pragma once
// A status bar of fixed-width text panels. With automatic hints on, panel 0
// shows the hint of the menu entry or control under the pointer and is
// cleared when there is none.

#include <QLabel>
#include <QList>
#include <QStatusBar>

namespace sonarium::vcl {

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);
    ~TStatusBar() override;

    // Replaces the panels by ones of these widths, all empty.
    void SetPanels(const QList<int>& widths);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    QLabel* Panel(int index) const { return panels_.value(index); }

    bool AutoHint() const { return autoHint_; }
    void SetAutoHint(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToMyWindow(QObject* object) const;

    QList<QLabel*> panels_;
    bool autoHint_ = false;
};

}  // namespace sonarium::vcl
