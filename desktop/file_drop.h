#pragma once
// Dropping a file on the main window: a local file (the first, when several
// are dropped) opens as if it had been chosen in "Abrir..."; anything else
// is refused while it is dragged, so the pointer says so, and changes
// nothing.

#include <QObject>
#include <QPointer>

namespace sonarium::ui {
class TfrmPrincipal;
}

namespace sonarium::desktop {

class FileDrop : public QObject {
    Q_OBJECT
public:
    // Makes the window a drop target for as long as this object lives.
    explicit FileDrop(ui::TfrmPrincipal& window);
    ~FileDrop() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<ui::TfrmPrincipal> window_;
};

}  // namespace sonarium::desktop
