#include "ScreenFit.h"

#include <algorithm>

QRect FitOnScreen(const QRect& frame, const QRect& available, const QSize& smallest)
{
    const QSize size = frame.size().boundedTo(available.size()).expandedTo(smallest);
    // The left and top edges win over the right and bottom ones: the title bar stays reachable.
    const int left = std::max(available.left(), std::min(frame.left(), available.right() + 1 - size.width()));
    const int top = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - size.height()));
    return QRect(QPoint(left, top), size);
}
