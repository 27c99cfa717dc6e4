#include "open_from_outside.h"

#include "application.h"
#include "frm_principal.h"
#include "message_box.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWindow>

namespace sonarium::desktop {

namespace {

using Kind = OutsideMedium::Kind;

// Waits for the window's first exposure, then opens the medium once. By
// then the window manager has framed the window, so a video's resize to the
// screen counts the frame as it does for a file chosen from the menu.
class OpenWhenShown : public QObject {
public:
    OpenWhenShown(ui::TfrmPrincipal& window, OutsideMedium medium)
        : QObject(&window), window_(window), medium_(std::move(medium))
    {
        if (window.windowHandle() && window.windowHandle()->isExposed())
            openSoon();
        else
            window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show && window_.windowHandle()) {
            window_.removeEventFilter(this);
            window_.windowHandle()->installEventFilter(this);
        } else if (watched == window_.windowHandle() && event->type() == QEvent::Expose &&
                   window_.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            openSoon();
        }
        return false;
    }

private:
    // After the exposure has been handled, from the event loop, like a
    // command.
    void openSoon()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                openMedium(window_, medium_);
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    ui::TfrmPrincipal& window_;
    OutsideMedium medium_;
};

}  // namespace

bool windowTakesCommands() { return QApplication::activeModalWidget() == nullptr; }

void openMedium(ui::TfrmPrincipal& window, const OutsideMedium& medium)
{
    vcl::RunHandler([&] {
        switch (medium.kind) {
        case Kind::None:
            break;
        case Kind::File:
            window.AbrirRuta(medium.path);
            break;
        case Kind::AudioCd:
            window.ActCDAudioExecute();
            break;
        case Kind::Unsupported:
            vcl::ShowMessage(QStringLiteral("No se puede abrir «%1»: el reproductor solo abre archivos de este "
                                            "equipo y el CD de audio.")
                                 .arg(medium.path),
                             &window);
            break;
        }
    });
}

void openArgumentsWhenShown(ui::TfrmPrincipal& window, const QStringList& arguments)
{
    OutsideMedium medium = mediumFromArguments(arguments, QDir::currentPath());
    if (medium.kind == Kind::None)
        return;
    new OpenWhenShown(window, std::move(medium));
}

}  // namespace sonarium::desktop
