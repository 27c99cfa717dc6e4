#pragma once
// Children laid out by alignment: bands at the top and at the bottom, in the
// order they were added, each keeping its own height, and one child taking
// the rest. Hidden children take no room. Children that are not in the
// layout keep the geometry they were given.

#include <QLayout>
#include <QList>

namespace sonarium::vcl {

enum TAlign { alNone, alTop, alBottom, alClient };

class TAlignLayout : public QLayout {
    Q_OBJECT
public:
    explicit TAlignLayout(QWidget* parent);
    ~TAlignLayout() override;

    // Aligns a child (alNone takes it out of the layout); a band keeps the
    // height it has now.
    void setAlign(QWidget* child, TAlign align);
    TAlign align(QWidget* child) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& rect) override;

private:
    struct Item {
        QLayoutItem* item;
        TAlign align;
        int extent;
    };
    QList<Item> items_;
};

}  // namespace sonarium::vcl
