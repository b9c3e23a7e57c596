#pragma once

#include <QRect>
#include <QSize>

// Where a window's frame goes on a screen: where it is when the whole frame fits in the screen's
// available area there, otherwise moved in just as far as it must. A frame larger than the area
// is first made as small as the area, though never smaller than the window allows (smallest is
// that bound for the frame); such a frame starts at the area's top left edge.
QRect FitOnScreen(const QRect& frame, const QRect& available, const QSize& smallest);
