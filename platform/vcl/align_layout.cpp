/*
 * Packs bands against the top and bottom edges and hands the remaining rectangle to the alClient
 * child. A band's height is recorded when it is added or realigned, and both the size hint and the
 * placement use that record instead of asking the child again. List order decides stacking, so an
 * earlier band lies nearer its edge.
 */
#include "align_layout.h"

#include <QWidget>

namespace sonarium::vcl {

TAlignLayout::TAlignLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TAlignLayout::~TAlignLayout()
{
    // The layout owns its items, but deleting a QWidgetItem leaves the widget itself alive.
    for (const Item& i : items_)
        delete i.item;
}

void TAlignLayout::setAlign(QWidget* child, TAlign align)
{
    for (qsizetype n = 0; n < items_.size(); ++n) {
        if (items_[n].item->widget() == child) {
            if (align == alNone) {
                delete items_.takeAt(n).item;
            } else {
                items_[n].align = align;
                items_[n].extent = child->height();
            }
            invalidate();
            return;
        }
    }
    if (align == alNone)
        return;
    addChildWidget(child);
    items_.append({new QWidgetItem(child), align, child->height()});
    invalidate();
}

TAlign TAlignLayout::align(QWidget* child) const
{
    for (const Item& i : items_)
        if (i.item->widget() == child)
            return i.align;
    return alNone;
}

void TAlignLayout::addItem(QLayoutItem* item) { items_.append({item, alTop, item->sizeHint().height()}); }

QLayoutItem* TAlignLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index).item : nullptr;
}

QSize TAlignLayout::sizeHint() const
{
    int height = 0;
    // The client child adds nothing, since it only takes what the bands leave.
    for (const Item& i : items_)
        if (i.align != alClient && !i.item->isEmpty())
            height += i.extent;
    return {0, height};
}

void TAlignLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // With a rectangle 100 high from 0, a top band of 20 and a bottom band of 10, the bands start
    // at 0 and 90 and the client gets 20 to 89.
    QRect rest = rect;
    for (const Item& i : items_) {
        if (i.item->isEmpty())
            continue;
        if (i.align == alTop) {
            i.item->widget()->setGeometry(rest.left(), rest.top(), rest.width(), i.extent);
            rest.setTop(rest.top() + i.extent);
        } else if (i.align == alBottom) {
            // QRect::bottom() is the last row inside the rectangle, hence the + 1.
            i.item->widget()->setGeometry(rest.left(), rest.bottom() + 1 - i.extent, rest.width(), i.extent);
            rest.setBottom(rest.bottom() - i.extent);
        }
    }
    // A second pass, because the client may stand in the list before bands that still have to take
    // their share.
    for (const Item& i : items_) {
        // Bands taller than the rectangle leave a negative rest, which is clamped to 0.
        if (!i.item->isEmpty() && i.align == alClient)
            i.item->widget()->setGeometry(rest.left(), rest.top(), std::max(rest.width(), 0), std::max(rest.height(), 0));
    }
}

}  // namespace sonarium::vcl
