#pragma once
// A command: caption, hint, shortcut, image, enabled, checked and
// auto-check, and the handler it runs. Menu entries (TMenuItem) and tool
// buttons (TToolButton) linked to it show its state and run it.
//
// Only an auto-check command flips its own check when it runs, before its
// handler; the others change their check only when told to. The shortcut
// lives on an action added to the main window itself, so it works while the
// window is active whether or not the menu bar is attached and whether or
// not a menu entry of the command is hidden.

#include "image_list.h"

#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>

namespace sonarium::vcl {

class TAction : public QObject {
    Q_OBJECT
public:
    // form is the main window that hosts the shortcut.
    explicit TAction(QWidget* form, const QString& name = {});

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);
    QKeySequence ShortCut() const { return shortcut_; }
    void SetShortCut(const QKeySequence& shortcut);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    const TImageList* Images() const { return images_; }
    void SetImages(const TImageList* images);
    QIcon Image() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool autoCheck);
    // Runs the command as a user's choice does: nothing when disabled;
    // an auto-check command flips its check first. Returns whether it ran.
    bool Execute();

    std::function<void()> OnExecute;

    // The action on the main window that carries the shortcut.
    QAction* ShortcutAction() const { return shortcutAction_; }

signals:
    // Any of the shown properties changed; linked entries refresh.
    void Changed();

private:
    void update();

    QAction* shortcutAction_;
    QString caption_;
    QString hint_;
    QKeySequence shortcut_;
    int imageIndex_ = -1;
    const TImageList* images_ = nullptr;
    bool enabled_ = true;
    bool checked_ = false;
    bool autoCheck_ = false;
};

}  // namespace sonarium::vcl
