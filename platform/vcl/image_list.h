#pragma once
// A list of images shared by commands, menus and tool bars, found by index.

#include <QIcon>
#include <QList>
#include <QSize>

namespace sonarium::vcl {

class TImageList {
public:
    explicit TImageList(QSize size = {16, 16}) : size_(size) {}
    QSize Size() const { return size_; }
    int Count() const { return static_cast<int>(images_.size()); }
    int Add(const QIcon& image);
    // The image at index, or a null icon for an index out of the list
    // (-1 is "no image").
    QIcon Image(int index) const;

private:
    QSize size_;
    QList<QIcon> images_;
};

}  // namespace sonarium::vcl
