#include "frm_principal.h"

#include "application.h"
#include "form_popup.h"
#include "media_control.h"
#include "window_layout.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace sonarium::ui {

using namespace sonarium::vcl;

TfrmPrincipal* frmPrincipal = nullptr;

namespace L = layout;

TfrmPrincipal::TfrmPrincipal()
{
    // Routines reach the window through the global reference from the
    // start.
    frmPrincipal = this;
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QString::fromUtf8(L::kTitle));
    QFont font(QString::fromLatin1(L::kFontFamily));
    font.setPixelSize(L::kFontPixels);
    setFont(font);

    images_ = CreateImageList();
    ImageList1 = images_.get();
    CreateCommands();
    CreateComponents();
    CreateMenus();
    CreateToolBar();
    // The client area is designed; the window's size follows from it.
    resize(L::kClientWidth, L::kClientHeight + mnuMenu->sizeHint().height());

    new TFormPopup(this, PopupMenu1);

    SondearAlMostrar();
}

TfrmPrincipal::~TfrmPrincipal()
{
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
}

void TfrmPrincipal::CreateComponents()
{
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    ClientLayout = new TAlignLayout(Client);

    PB = new QWidget(Client);
    PB->setObjectName(QStringLiteral("PB"));
    PB->resize(L::kClientWidth, L::kPBHeight);
    PBLayout = new TAlignLayout(PB);

    LWEB = new QLabel(QString::fromLatin1(L::kWebAddress), PB);
    LWEB->setObjectName(QStringLiteral("LWEB"));
    LWEB->setGeometry(L::kLWEB);
    LWEB->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont webFont(QString::fromLatin1(L::kWebFontFamily));
    webFont.setPixelSize(L::kWebFontPixels);
    LWEB->setFont(webFont);
    QPalette webPalette = LWEB->palette();
    webPalette.setColor(QPalette::WindowText, Qt::blue);
    LWEB->setPalette(webPalette);
    LWEB->setCursor(Qt::PointingHandCursor);
    LWEB->installEventFilter(this);

    Control = new TMediaPlayer(PB);
    Control->setObjectName(QStringLiteral("Control"));
    Control->setGeometry(L::kControl);
    Control->setCursor(Qt::PointingHandCursor);
    Control->SetAutoEnable(true);
    Control->SetAutoOpen(false);
    Control->SetAutoRewind(true);
    Control->SetDeviceType(dtAutoSelect);
    Control->SetShareable(false);
    Control->OnClick = [this](TMPBtnType button, bool& doDefault) { ControlClick(button, doDefault); };
    Control->OnNotify = [this] { ControlNotify(); };

    Panel2 = new QWidget(PB);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->resize(L::kClientWidth, L::kPanel2Height);
    auto* panel2Layout = new TAlignLayout(Panel2);

    Posicion = new TScrollBar(Qt::Horizontal, Panel2);
    Posicion->setObjectName(QStringLiteral("Posicion"));
    Posicion->setAccessibleName(QStringLiteral("Posición"));
    Posicion->setAccessibleDescription(QStringLiteral("Segundos reproducidos"));
    Posicion->resize(L::kClientWidth, L::kPanel2Height);
    Posicion->setEnabled(false);
    Posicion->SetMin(0);
    Posicion->SetMax(100);
    Posicion->SetPosition(0);
    Posicion->SetSmallChange(1);
    Posicion->SetLargeChange(1);
    Posicion->setCursor(Qt::PointingHandCursor);
    Posicion->OnChange = [this] { PosicionChange(); };
    panel2Layout->setAlign(Posicion, alBottom);

    BE = new TStatusBar(PB);
    BE->setObjectName(QStringLiteral("BE"));
    BE->resize(L::kClientWidth, L::kBEHeight);
    BE->SetPanels({std::begin(L::kStatusPanelWidths), std::end(L::kStatusPanelWidths)});
    BE->SetAutoHint(true);

    PBLayout->setAlign(Panel2, alTop);
    PBLayout->setAlign(BE, alBottom);

    bb = new QWidget(Client);
    bb->setObjectName(QStringLiteral("bb"));
    bb->resize(L::kClientWidth, L::kBandHeight);
    ToolBar1 = new QToolBar(bb);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(L::kToolBar1);
    ToolBar1->setIconSize(ImageList1->Size());
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);

    Pantalla = new TVideoPanel(Client);
    Pantalla->setObjectName(QStringLiteral("Pantalla"));
    Pantalla->setGeometry(L::kPantalla);
    Pantalla->hide();

    ClientLayout->setAlign(PB, alBottom);
    ClientLayout->setAlign(bb, alTop);

    EventoPosicion = new QTimer(this);
    EventoPosicion->setInterval(L::kTimerIntervalMs);
    // Each look is timed to the millisecond: it is due when the second
    // shown can change.
    EventoPosicion->setTimerType(Qt::PreciseTimer);
    EventoPosicion->stop();
    // The next look is set once the tick is over: a tick whose failure is
    // being shown must not come again inside the message's own loop, which
    // the toolkit ensures only for a timer left as it was while its tick
    // runs.
    connect(EventoPosicion, &QTimer::timeout, this, [this] {
        RunHandler([this] { EventoPosicionTimer(); });
        ProgramarEventoPosicion();
    });
    // A seek, from the bar, the bus or any other way in, moves what the bar
    // should show: the timer looks at once.
    connect(Control->Player(), &TMediaControl::Sought, this, [this] {
        if (EventoPosicion->isActive())
            MirarPosicionYa();
    });
    // A thumb let go where it was held seeks nothing, yet the bar shows
    // where it was held while the device played on: the timer looks at
    // once instead of at the position's next whole second.
    connect(Posicion, &QAbstractSlider::sliderReleased, this, [this] {
        if (EventoPosicion->isActive())
            MirarPosicionYa();
    });

    abrirArchivo_ = std::make_unique<TOpenDialog>(this);
    AbrirArchivo = abrirArchivo_.get();
}

bool TfrmPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    // A click is the left button's; the right one asks for the context menu.
    if (watched == LWEB && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && LWEB->rect().contains(mouse->position().toPoint()))
            RunHandler([this] { LWEBClick2(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmPrincipal::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TfrmPrincipal::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    RunHandler([this] { FormResize(); });
}

int TfrmPrincipal::Width() const { return frameGeometry().width(); }
int TfrmPrincipal::Height() const { return frameGeometry().height(); }

void TfrmPrincipal::SetWidth(int width)
{
    resize(width - (frameGeometry().width() - this->width()), this->height());
    KeepOnScreen(width, frameGeometry().height());
}

void TfrmPrincipal::SetHeight(int height)
{
    resize(this->width(), height - (frameGeometry().height() - this->height()));
    KeepOnScreen(frameGeometry().width(), height);
}

void TfrmPrincipal::SetSize(int width, int height)
{
    resize(width - (frameGeometry().width() - this->width()), height - (frameGeometry().height() - this->height()));
    KeepOnScreen(width, height);
}

TRect TfrmPrincipal::PanelRectAtSize(int width, int height) const
{
    return {0, 0, std::max(Pantalla->width() + width - frameGeometry().width(), 1),
            std::max(Pantalla->height() + height - frameGeometry().height(), 1)};
}

void TfrmPrincipal::KeepOnScreen(int width, int height)
{
    // A window grown to the screen's size where it stood would hang past the
    // screen's right and bottom edges, the picture and the controls cut off:
    // the window manager moves it back only sometimes, so we do.
    const QRect screen = this->screen()->geometry();
    QPoint corner = frameGeometry().topLeft();
    corner.setX(std::max(screen.left(), std::min(corner.x(), screen.right() + 1 - width)));
    corner.setY(std::max(screen.top(), std::min(corner.y(), screen.bottom() + 1 - height)));
    if (corner != frameGeometry().topLeft())
        move(corner);
}

}  // namespace sonarium::ui
