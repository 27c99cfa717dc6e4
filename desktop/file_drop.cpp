#include "file_drop.h"

#include "frm_principal.h"
#include "open_from_outside.h"
#include "outside_medium.h"

#include <QDropEvent>
#include <QMimeData>

namespace sonarium::desktop {

FileDrop::FileDrop(ui::TfrmPrincipal& window) : window_(&window)
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

FileDrop::~FileDrop()
{
    if (window_) {
        window_->removeEventFilter(this);
        window_->setAcceptDrops(false);
    }
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (!window_ || watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        const OutsideMedium medium = mediumFromDrop(drag->mimeData()->urls());
        if (medium.kind == OutsideMedium::Kind::File) {
            // The file is read, never moved: copy is the honest answer.
            if (drag->possibleActions().testFlag(Qt::CopyAction))
                drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const OutsideMedium medium = mediumFromDrop(drop->mimeData()->urls());
        if (medium.kind != OutsideMedium::Kind::File || !windowTakesCommands()) {
            drop->ignore();
            return true;
        }
        if (drop->possibleActions().testFlag(Qt::CopyAction))
            drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The drag source waits for the answer to its drop: open once the
        // drop is over, so a message box cannot keep it waiting.
        QMetaObject::invokeMethod(
            this, [this, medium] {
                if (window_)
                    openMedium(*window_, medium);
            }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace sonarium::desktop
