// The commands' eight images: the desktop's icon theme where it has them,
// our own drawings where it does not. 0 CD audio, 1 video, 2 MIDI, 3 sound,
// 4 open, 5 exit, 6 save changes, 7 full screen.

#include "frm_principal.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace sonarium::ui {

using namespace sonarium::vcl;

namespace {

using Draw = void (*)(QPainter&);

// Shared by the drawings below. Each drawing works in a 16 x 16 square with its origin at the top
// left, so coordinates and pen widths are units of that square, not pixels; DrawnIconEngine::paint
// scales them.
const QColor kInk(40, 40, 48);
const QColor kBlue(40, 110, 200);
const QColor kGreen(40, 150, 80);
const QColor kRed(200, 50, 50);
const QColor kYellow(230, 180, 40);

void drawCd(QPainter& p)
{
    // The gradient's radius is 8 and the disc's is 7, so the rim stops just short of the darker
    // end colour.
    QRadialGradient g(8, 8, 8);
    g.setColorAt(0, QColor(235, 235, 245));
    g.setColorAt(1, QColor(150, 170, 210));
    p.setBrush(g);
    p.setPen(QPen(kInk, 0.8));
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 2, 2);
}

void drawVideo(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1, 1);
    p.setBrush(kBlue);
    p.drawRect(QRectF(4, 5, 8, 6));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // Film perforations: the columns at 2 and 13 fall on the dark frame, either side of the blue
    // picture that spans 4 to 12.
    for (int x : {2, 13})
        for (int y : {4, 7, 10})
            p.drawRect(QRectF(x, y + 0.5, 1, 1));
}

void drawNotes(QPainter& p)
{
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(QPointF(6, 12), QPointF(6, 3));
    p.drawLine(QPointF(13, 10), QPointF(13, 2));
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(13, 2), QPointF(13, 4.5), QPointF(6, 5.5)}));
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(4.5, 12.5), 2.2, 1.7);
    p.drawEllipse(QPointF(11.5, 10.5), 2.2, 1.7);
}

void drawSpeaker(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(5, 6), QPointF(9, 2.5), QPointF(9, 13.5), QPointF(5, 10),
                             QPointF(2, 10)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 1.1));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: from -60
    // through 120 degrees gives a wave open towards the speaker.
    p.drawArc(QRectF(8, 5, 4, 6), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8, 3, 7, 10), -60 * 16, 120 * 16);
}

void drawOpen(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(kYellow.darker(115));
    p.drawRect(QRectF(1.5, 4.5, 12, 9));
    // The front is painted after the darker back so that it covers the back's lower part.
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
}

void drawExit(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(QColor(150, 100, 60));
    p.drawRect(QRectF(2.5, 1.5, 7, 13));
    // The three strokes below meet at (14, 8), the arrow's tip, where round caps keep the joint
    // smooth.
    p.setPen(QPen(kRed, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 8), QPointF(14, 8));
    p.drawLine(QPointF(11.5, 5.5), QPointF(14, 8));
    p.drawLine(QPointF(11.5, 10.5), QPointF(14, 8));
}

void drawSave(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(210, 210, 220));
    p.drawRect(QRectF(4, 9, 8, 5.5));
}

void drawFullScreen(QPainter& p)
{
    p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::SquareCap));
    const QPointF corners[] = {{2, 2}, {14, 2}, {2, 14}, {14, 14}};
    for (QPointF c : corners) {
        // Both arms point inwards from their corner: (14, 2) gives dx = -4 and dy = 4, so its
        // lines end at (10, 2) and (14, 6).
        const double dx = c.x() < 8 ? 4 : -4, dy = c.y() < 8 ? 4 : -4;
        p.drawLine(c, c + QPointF(dx, 0));
        p.drawLine(c, c + QPointF(0, dy));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRect(QRectF(5, 5, 6, 6));
}

// Draws an image afresh at whatever size and density it is asked for, so
// that it is as sharp on a scaled screen (1.25, 1.5, 2) as at 16 x 16: a
// pixmap made for one density would be blurred when scaled to another.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(Draw draw) : draw_(draw) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // The painter belongs to the caller: the pen, brush, hint and transform changed from here
        // on are undone by restore().
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Translate before scaling, or the offset would be scaled too. For a 32 x 32 rectangle at
        // (10, 10) the factor is 2, and the drawing's centre (8, 8) lands on (26, 26).
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        draw_(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size is multiplied by the scale to get real pixels: 16 x 16 at 1.25 makes a 20 x 20
        // pixmap. An empty size makes a null one, returned before any painter is opened on it.
        QPixmap pixmap(QSizeF(size * scale).toSize());
        if (pixmap.isNull())
            return pixmap;
        // A new pixmap's contents are undefined, and the drawings leave much of the square
        // untouched.
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixmap is changed or copied.
            QPainter p(&pixmap);
            paint(&p, pixmap.rect(), mode, state);
        }
        // Set after painting, because paint() was given the rectangle in real pixels; a ratio set
        // earlier would enlarge the drawing a second time.
        pixmap.setDevicePixelRatio(scale);
        // Disabled and selected looks as the style makes them for any image.
        if (mode != QIcon::Normal && qApp) {
            QStyleOption option;
            option.palette = QApplication::palette();
            QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            // A style that makes no image leaves the normal drawing to be returned below.
            if (!styled.isNull()) {
                // The style's result is a pixmap of its own, so the ratio is set on it as well.
                styled.setDevicePixelRatio(scale);
                return styled;
            }
        }
        return pixmap;
    }

    // A drawing has no fixed sizes to choose from, so whatever is asked for is available.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new DrawnIconEngine(draw_); }
    QString key() const override { return QStringLiteral("sonarium-drawn"); }

private:
    Draw draw_;
};

// The QIcon takes ownership of the engine.
QIcon drawn(Draw draw) { return QIcon(new DrawnIconEngine(draw)); }

struct ImageSpec {
    const char* themeName;
    Draw fallback;
};

// CreateImageList adds these in order, so an entry's place here is its image number; moving one
// would change the numbers of others.
const ImageSpec kImages[] = {
    {"media-optical-audio", drawCd}, {"video-x-generic", drawVideo},    {"audio-midi", drawNotes},
    {"audio-x-generic", drawSpeaker}, {"document-open", drawOpen},       {"application-exit", drawExit},
    {"document-save", drawSave},      {"view-fullscreen", drawFullScreen},
};

}  // namespace

// The window's constructor keeps the result in images_ and must call this before CreateComponents,
// which reads the list's size for the tool bar.
std::unique_ptr<TImageList> CreateImageList()
{
    auto images = std::make_unique<TImageList>(QSize(16, 16));
    for (const ImageSpec& spec : kImages)
        images->Add(QIcon::fromTheme(QString::fromLatin1(spec.themeName), drawn(spec.fallback)));
    return images;
}

}  // namespace sonarium::ui
