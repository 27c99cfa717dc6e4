#include "transport_bar.h"

#include "transport_glyphs.h"

#include <QHBoxLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace sonarium::vcl {

namespace {

// The buttons' names, in bar order: accessible name, tool tip and hint.
constexpr std::array<const char*, kButtonCount> kButtonNames{
    "Reproducir", "Pausa", "Detener", "Siguiente", "Anterior", "Avanzar", "Retroceder", "Grabar", "Expulsar"};

// Room between the button's edge and its glyph, so the bevel stays clear.
constexpr int kGlyphMargin = 3;

}  // namespace

TransportButton::TransportButton(TMPBtnType type, QWidget* parent) : QToolButton(parent), type_(type)
{
    const QString name = QString::fromUtf8(kButtonNames[type]);
    setAccessibleName(name);
    setToolTip(name);
    setStatusTip(name);
    setCursor(Qt::PointingHandCursor);
    // A click on the bar must not take the keyboard from the window.
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(false);
    // The bar shares its width out evenly, whatever the buttons would like.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TransportButton::SetColoured(bool coloured)
{
    coloured_ = coloured;
    update();
}

QSize TransportButton::sizeHint() const { return {28, 20}; }
QSize TransportButton::minimumSizeHint() const { return {8, 8}; }

void TransportButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.icon = QIcon();
    opt.text.clear();
    opt.toolButtonStyle = Qt::ToolButtonIconOnly;
    p.drawComplexControl(QStyle::CC_ToolButton, opt);

    QRect area = rect().adjusted(kGlyphMargin, kGlyphMargin, -kGlyphMargin, -kGlyphMargin);
    if (isDown() || isChecked())
        area.translate(1, 1);
    const GlyphLook look = !isEnabled() ? GlyphLook::Disabled : coloured_ ? GlyphLook::Coloured : GlyphLook::Plain;
    paintTransportGlyph(p, area, type_, look);
}

TransportBar::TransportBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        const auto type = static_cast<TMPBtnType>(i);
        auto* b = new TransportButton(type, this);
        b->setObjectName(QString::fromUtf8(kButtonNames[i]));
        layout->addWidget(b, 1);
        buttons_[i] = b;
        connect(b, &QToolButton::clicked, this, [this, type] { emit ButtonClicked(type); });
    }
}

QSize TransportBar::sizeHint() const { return {253, 20}; }

QString TransportBar::ButtonName(TMPBtnType type) { return QString::fromUtf8(kButtonNames[type]); }

TButtonSet TransportBar::EnabledButtons() const
{
    TButtonSet set;
    for (int i = 0; i < kButtonCount; ++i)
        if (buttons_[i]->isEnabled())
            set = set + TButtonSet{static_cast<TMPBtnType>(i)};
    return set;
}

void TransportBar::SetEnabledButtons(TButtonSet set)
{
    for (int i = 0; i < kButtonCount; ++i) {
        const bool enabled = set.Contains(static_cast<TMPBtnType>(i));
        buttons_[i]->setEnabled(enabled);
        // A disabled button takes no mouse at all, so that a right click
        // on it still reaches the window's context menu.
        buttons_[i]->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    }
}

void TransportBar::SetVisibleButtons(TButtonSet set)
{
    visible_ = set;
    for (int i = 0; i < kButtonCount; ++i)
        buttons_[i]->setVisible(set.Contains(static_cast<TMPBtnType>(i)));
}

void TransportBar::SetColoredButtons(TButtonSet set)
{
    coloured_ = set;
    for (int i = 0; i < kButtonCount; ++i)
        buttons_[i]->SetColoured(set.Contains(static_cast<TMPBtnType>(i)));
}

}  // namespace sonarium::vcl
