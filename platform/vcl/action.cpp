#include "action.h"

#include "application.h"

#include <QWidget>

namespace sonarium::vcl {

namespace {

// The window's binding of a command's shortcut. A menu entry shows the same
// key; while its menu bar has the keyboard Qt finds two bindings and would
// run neither: each press runs the command once, through whichever binding
// Qt hands it to.
class ShortcutBinding : public QAction {
public:
    using QAction::QAction;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            activate(Trigger);
            return true;
        }
        return QAction::event(event);
    }
};

}  // namespace

TAction::TAction(QWidget* form, const QString& name) : QObject(form), shortcutAction_(new ShortcutBinding(form))
{
    setObjectName(name);
    shortcutAction_->setObjectName(name);
    // Never checkable: Qt would flip it on every shortcut.
    shortcutAction_->setCheckable(false);
    shortcutAction_->setShortcutContext(Qt::WindowShortcut);
    form->addAction(shortcutAction_);
    connect(shortcutAction_, &QAction::triggered, this, [this] { RunHandler([this] { Execute(); }); });
}

void TAction::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TAction::SetHint(const QString& hint)
{
    hint_ = hint;
    update();
}

void TAction::SetShortCut(const QKeySequence& shortcut)
{
    shortcut_ = shortcut;
    shortcutAction_->setShortcut(shortcut);
    update();
}

void TAction::SetImageIndex(int index)
{
    imageIndex_ = index;
    update();
}

void TAction::SetImages(const TImageList* images)
{
    images_ = images;
    update();
}

QIcon TAction::Image() const { return images_ ? images_->Image(imageIndex_) : QIcon(); }

void TAction::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    shortcutAction_->setEnabled(enabled);
    update();
}

void TAction::SetChecked(bool checked)
{
    checked_ = checked;
    update();
}

void TAction::SetAutoCheck(bool autoCheck)
{
    autoCheck_ = autoCheck;
    update();
}

bool TAction::Execute()
{
    if (!enabled_)
        return false;
    if (autoCheck_)
        SetChecked(!checked_);
    if (OnExecute)
        OnExecute();
    return true;
}

void TAction::update()
{
    shortcutAction_->setText(caption_);
    emit Changed();
}

}  // namespace sonarium::vcl
