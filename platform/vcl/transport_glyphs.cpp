#include "transport_glyphs.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace sonarium::vcl {

namespace {

QColor glyphColour(TMPBtnType button)
{
    switch (button) {
    case btPlay: return QColor(0x1e, 0x9b, 0x3c);
    case btPause: return QColor(0xe0, 0xa1, 0x00);
    case btStop: return QColor(0x2b, 0x4f, 0x8e);
    case btNext:
    case btPrev: return QColor(0x17, 0x87, 0xc9);
    case btStep:
    case btBack: return QColor(0x10, 0x8c, 0x8c);
    case btRecord: return QColor(0xd3, 0x23, 0x23);
    case btEject: return QColor(0x6a, 0x3d, 0x9a);
    }
    return Qt::black;
}

// The glyph as a path in a box of side s whose top left corner is at 0, 0.
// Bars and squares sit on whole pixels so that their edges stay sharp.
QPainterPath glyphPath(TMPBtnType button, int s)
{
    auto px = [s](double f) { return std::round(f * s); };
    auto tri = [&](double x0, double x1, double y0, double y1, bool right) {
        QPolygonF p;
        const double ym = (px(y0) + px(y1)) / 2.0;
        if (right)
            p << QPointF(px(x0), px(y0)) << QPointF(px(x1), ym) << QPointF(px(x0), px(y1));
        else
            p << QPointF(px(x1), px(y0)) << QPointF(px(x0), ym) << QPointF(px(x1), px(y1));
        return p;
    };
    auto bar = [&](double x0, double x1, double y0, double y1) {
        const double left = px(x0);
        const double right = std::max(px(x1), left + 1);
        return QRectF(left, px(y0), right - left, px(y1) - px(y0));
    };

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    switch (button) {
    case btPlay: path.addPolygon(tri(0.22, 0.86, 0.08, 0.92, true)); break;
    case btPause:
        path.addRect(bar(0.2, 0.42, 0.12, 0.88));
        path.addRect(bar(0.58, 0.8, 0.12, 0.88));
        break;
    case btStop: path.addRect(bar(0.16, 0.84, 0.16, 0.84)); break;
    case btNext:
        path.addPolygon(tri(0.04, 0.44, 0.18, 0.82, true));
        path.addPolygon(tri(0.42, 0.82, 0.18, 0.82, true));
        path.addRect(bar(0.82, 0.96, 0.18, 0.82));
        break;
    case btPrev:
        path.addRect(bar(0.04, 0.18, 0.18, 0.82));
        path.addPolygon(tri(0.18, 0.58, 0.18, 0.82, false));
        path.addPolygon(tri(0.56, 0.96, 0.18, 0.82, false));
        break;
    case btStep:
        path.addRect(bar(0.16, 0.3, 0.14, 0.86));
        path.addPolygon(tri(0.4, 0.86, 0.14, 0.86, true));
        break;
    case btBack:
        path.addPolygon(tri(0.14, 0.6, 0.14, 0.86, false));
        path.addRect(bar(0.7, 0.84, 0.14, 0.86));
        break;
    case btRecord: path.addEllipse(QRectF(px(0.14), px(0.14), px(0.86) - px(0.14), px(0.86) - px(0.14))); break;
    case btEject:
        path.addPolygon(QPolygonF{QPointF(px(0.1), px(0.6)), QPointF(px(0.9), px(0.6)), QPointF(s / 2.0, px(0.1))});
        path.addRect(bar(0.1, 0.9, 0.72, 0.88));
        break;
    }
    return path;
}

}  // namespace

void paintTransportGlyph(QPainter& painter, const QRect& area, TMPBtnType button, GlyphLook look)
{
    const int side = std::min(area.width(), area.height());
    if (side < 3)
        return;
    // Drawn in the screen's own pixels: on a scaled screen (1.25, 1.5) a
    // whole logical pixel is not a whole device pixel, and the bars' edges
    // would fall between two. The painter maps logical to device pixels
    // (the widget's offset and the scale); undone here, the path is laid
    // out on the device's grid.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = std::max<qreal>(toDevice.m11(), 1);
    const int s = static_cast<int>(std::floor(side * ratio + 1e-6));
    const QPointF corner(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2);
    const QPoint origin = toDevice.map(corner).toPoint();
    const QPainterPath path = glyphPath(button, s).translated(origin);
    // The engraved copy lies a logical pixel off, whole device pixels.
    const int offset = std::max(1, static_cast<int>(std::lround(ratio)));

    painter.save();
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    switch (look) {
    case GlyphLook::Coloured: {
        // A light top fading into the colour gives the glyph some body
        // without blurring its edges.
        const QColor base = glyphColour(button);
        QLinearGradient fill(origin, origin + QPoint(0, s));
        fill.setColorAt(0, base.lighter(135));
        fill.setColorAt(1, base);
        painter.setBrush(fill);
        painter.drawPath(path);
        break;
    }
    case GlyphLook::Plain:
        painter.setBrush(QColor(0x20, 0x20, 0x20));
        painter.drawPath(path);
        break;
    case GlyphLook::Disabled:
        // The engraved look of a disabled control: a white copy one pixel
        // lower right, the grey glyph on top.
        painter.setBrush(Qt::white);
        painter.drawPath(path.translated(offset, offset));
        painter.setBrush(QColor(0x9c, 0x9c, 0x9c));
        painter.drawPath(path);
        break;
    }
    painter.restore();
}

}  // namespace sonarium::vcl
