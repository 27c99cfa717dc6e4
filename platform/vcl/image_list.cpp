/*
 * Appends icons and finds them by position, which stays fixed since nothing is removed.
 */
#include "image_list.h"

namespace sonarium::vcl {

int TImageList::Add(const QIcon& image)
{
    images_.append(image);
    return Count() - 1;
}

QIcon TImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return images_[index];
}

}  // namespace sonarium::vcl
