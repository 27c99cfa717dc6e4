#include "open_from_outside.h"

#include "application.h"
#include "first_exposure.h"
#include "frm_principal.h"
#include "message_box.h"

#include <QApplication>
#include <QDir>

namespace sonarium::desktop {

namespace {

using Kind = OutsideMedium::Kind;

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
    // Once the window manager has framed the window, so that a video's
    // resize to the screen counts the frame as it does for a file chosen
    // from the menu.
    vcl::AfterFirstExposure(window, [&window, medium = std::move(medium)] { openMedium(window, medium); });
}

}  // namespace sonarium::desktop
