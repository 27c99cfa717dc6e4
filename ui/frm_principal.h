#pragma once
// The main window: its components, its commands and their handlers. The
// class's body is split by subsystem over this folder's files: start-up and
// shutdown (start_and_shutdown.cpp), the components, commands and menus
// (frm_principal.cpp, commands.cpp, menus.cpp, images.cpp), opening and
// length (opening.cpp), position, transport events and saving
// (position.cpp), the video area and the view modes (ajustar_pantalla.cpp,
// view_modes.cpp).

#include "action.h"
#include "align_layout.h"
#include "image_list.h"
#include "media_player.h"
#include "menu_item.h"
#include "open_dialog.h"
#include "scroll_bar.h"
#include "status_bar.h"
#include "tool_button.h"
#include "video_panel.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <memory>
#include <optional>

namespace sonarium::ui {

class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    TfrmPrincipal();
    ~TfrmPrincipal() override;

    // Components, parents before children.
    QWidget* Client;  // the client area
    QWidget* PB;
    QLabel* LWEB;
    vcl::TMediaPlayer* Control;
    QWidget* Panel2;
    vcl::TScrollBar* Posicion;
    vcl::TStatusBar* BE;
    QWidget* bb;
    QToolBar* ToolBar1;
    vcl::TVideoPanel* Pantalla;
    QTimer* EventoPosicion;
    vcl::TOpenDialog* AbrirArchivo;
    vcl::TImageList* ImageList1;
    QMenuBar* mnuMenu;
    QMenu* PopupMenu1;

    // The command list.
    vcl::TAction* ActSonido;
    vcl::TAction* ActCDAudio;
    vcl::TAction* ActVideo;
    vcl::TAction* ActMIDI;
    vcl::TAction* ActAbrir;
    vcl::TAction* ActSalir;
    vcl::TAction* ActGuardarCambios;
    vcl::TAction* ActVerControles;
    vcl::TAction* ActVerBarra;
    vcl::TAction* ActPantallaCompleta;
    vcl::TAction* ActSiempreEncima;
    vcl::TAction* ActOcultarMenu;
    vcl::TAction* ActVerBarraTitulo;

    // Main-menu entries the device probe may hide, and the others the view
    // commands reach.
    vcl::TMenuItem* OpcionSonido;
    vcl::TMenuItem* OpcionAudioCD;
    vcl::TMenuItem* OpcionMIDI;
    vcl::TMenuItem* OpcionVideoAVI;
    QMenu* Dispositivo1;
    vcl::TMenuItem* Aumentar1;
    vcl::TMenuItem* Disminuir1;

    // How the client area lays out its aligned children.
    vcl::TAlignLayout* ClientLayout;
    vcl::TAlignLayout* PBLayout;

    // The timer's own change of the position bar, told apart from a user's.
    bool ActualizandoPosicion = false;

    // Start-up and shutdown. FormCreate is the device probe; it runs once,
    // through AsegurarSondeo: from the event loop right after the window is
    // first on screen, or sooner from whatever needs what it leaves (a menu
    // about to show, an open, the player controls on the bus).
    void FormCreate();
    void AsegurarSondeo();
    bool SondeoHecho() const { return sondeoHecho_; }
    void FormClose();
    void FormResize();
    void ActSalirExecute();
    void Aumentar1Click();
    void Disminuir1Click();
    void LWEBClick2();

    // Opening and length.
    void ActSonidoExecute();
    void ActMIDIExecute();
    void ActAbrirExecute();
    void ActCDAudioExecute();
    void ElegirArchivo(const QString& filtro);
    // Opens a file as "Abrir..." opens the one chosen in its dialog.
    void AbrirRuta(const QString& ruta);
    void AbrirMedio();
    void MostrarDuracion();

    // Position, transport events and saving.
    void EventoPosicionTimer();
    // The position timer's next look, once a tick is over: when the second
    // the bar shows can change.
    void ProgramarEventoPosicion();
    // The next look at once, whatever was seen before: the position may
    // have moved.
    void MirarPosicionYa();
    void PosicionChange();
    // Seeks as a move of the bar does, to a value in the device's time
    // format; the bar then shows where the device went.
    void IrAPosicion(std::uint32_t valor);
    void ControlClick(vcl::TMPBtnType Button, bool& DoDefault);
    void ControlNotify();
    void ActGuardarCambiosExecute();

    // View modes.
    void ActVerControlesExecute();
    void ActVerBarraExecute();
    void ActOcultarMenuExecute();
    void ActVerBarraTituloExecute();
    void ActSiempreEncimaExecute();
    void ActPantallaCompletaExecute();
    void ActVideoExecute();

    // The window's outer size, frame included.
    int Width() const;
    int Height() const;
    void SetWidth(int width);
    void SetHeight(int height);
    // Both at once: one resize, so the picture is fitted once.
    void SetSize(int width, int height);
    // The panel's rectangle once SetSize(width, height) has sized the window:
    // the panel fills the client area, so it grows as much as the window.
    vcl::TRect PanelRectAtSize(int width, int height) const;
    // Moves the window, of this outer size, back inside the screen.
    void KeepOnScreen(int width, int height);

signals:
    // The probe is done: every main-menu entry of a missing kind is hidden.
    void DispositivosSondeados();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool sondeoHecho_ = false;
    void SondearAlMostrar();
    // The probe on the way into an open: the medium chosen (file name and
    // device type) waits while the probe opens its devices without a file.
    void SondearAntesDeAbrir();
    std::unique_ptr<vcl::TImageList> images_;
    std::unique_ptr<vcl::TOpenDialog> abrirArchivo_;
    // The whole second of the position at the timer's last look; none
    // after anything that may have moved it.
    std::optional<std::uint32_t> segundoVisto_;
    // The position the last tick read.
    std::uint32_t posicionLeida_ = 0;
    void CreateComponents();
    void CreateCommands();
    void CreateMenus();
    void CreateToolBar();
};

// ImageList1: the commands' eight images (ui/images.cpp).
std::unique_ptr<vcl::TImageList> CreateImageList();

// The main window, for the routines that work through it.
extern TfrmPrincipal* frmPrincipal;

}  // namespace sonarium::ui
