#pragma once
// The main window: its components, its commands and their handlers. The
// handlers live with their subsystem: ui/ (start-up, commands, shutdown),
// playback/ (opening, length, position, saving), view/ (video area, view
// modes).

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

namespace sonarium::ui {

using namespace sonarium::vcl;

class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    TfrmPrincipal();
    ~TfrmPrincipal() override;

    // Components, parents before children.
    QWidget* Client;  // the client area
    QWidget* PB;
    QLabel* LWEB;
    TMediaPlayer* Control;
    QWidget* Panel2;
    TScrollBar* Posicion;
    TStatusBar* BE;
    QWidget* bb;
    QToolBar* ToolBar1;
    TVideoPanel* Pantalla;
    QTimer* EventoPosicion;
    TOpenDialog* AbrirArchivo;
    TImageList* ImageList1;
    QMenuBar* mnuMenu;
    QMenu* PopupMenu1;

    // The command list.
    TAction* ActSonido;
    TAction* ActCDAudio;
    TAction* ActVideo;
    TAction* ActMIDI;
    TAction* ActAbrir;
    TAction* ActSalir;
    TAction* ActGuardarCambios;
    TAction* ActVerControles;
    TAction* ActVerBarra;
    TAction* ActPantallaCompleta;
    TAction* ActSiempreEncima;
    TAction* ActOcultarMenu;
    TAction* ActVerBarraTitulo;

    // Main-menu entries the device probe may hide, and the others the view
    // commands reach.
    TMenuItem* OpcionSonido;
    TMenuItem* OpcionAudioCD;
    TMenuItem* OpcionMIDI;
    TMenuItem* OpcionVideoAVI;
    QMenu* Dispositivo1;
    TMenuItem* Aumentar1;
    TMenuItem* Disminuir1;

    // How the client area lays out its aligned children.
    TAlignLayout* ClientLayout;
    TAlignLayout* PBLayout;

    // The timer's own change of the position bar, told apart from a user's.
    bool ActualizandoPosicion = false;

    // Start-up and shutdown (ui/).
    void FormCreate();
    void FormClose();
    void FormResize();
    void ActSalirExecute();
    void Aumentar1Click();
    void Disminuir1Click();
    void LWEBClick2();

    // Opening and length (playback/).
    void ActSonidoExecute();
    void ActMIDIExecute();
    void ActAbrirExecute();
    void ActCDAudioExecute();
    void ElegirArchivo(const QString& filtro);
    // Opens a file as "Abrir..." opens the one chosen in its dialog.
    void AbrirRuta(const QString& ruta);
    void AbrirMedio();
    void MostrarDuracion();

    // Position, transport events and saving (playback/).
    void EventoPosicionTimer();
    void PosicionChange();
    // Seeks as a move of the bar does, to a value in the device's time
    // format; the bar then shows where the device went.
    void IrAPosicion(std::uint32_t valor);
    void ControlClick(TMPBtnType Button, bool& DoDefault);
    void ControlNotify();
    void ActGuardarCambiosExecute();

    // View modes (view/).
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
    TRect PanelRectAtSize(int width, int height) const;
    // Moves the window, of this outer size, back inside the screen.
    void KeepOnScreen(int width, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TImageList> images_;
    std::unique_ptr<TOpenDialog> abrirArchivo_;
    void CreateComponents();
    void CreateCommands();
    void CreateMenus();
    void CreateToolBar();
};

// ImageList1: the commands' eight images (ui/images.cpp).
std::unique_ptr<TImageList> CreateImageList();

// The main window, for the routines that work through it.
extern TfrmPrincipal* frmPrincipal;

}  // namespace sonarium::ui
