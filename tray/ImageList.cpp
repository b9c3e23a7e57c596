/*
 * Keeps icons in order and signals its users before it goes.
 */
#include "ImageList.h"

TImageList::TImageList(QObject* owner)
    : QObject(owner)
{
}

TImageList::~TImageList()
{
    // FImages still exists here, so receivers can read the list.
    emit Removing(this);
}

void TImageList::Add(const QIcon& image)
{
    FImages.append(image);
}

void TImageList::GetIcon(int index, QIcon& icon) const
{
    icon = index >= 0 && index < Count() ? FImages[index] : QIcon();
}
