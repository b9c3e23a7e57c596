/*
 * Chooses colours by measured contrast and scales designed sizes to the desktop's font. Readable
 * tests its candidates in order with ContrastRatio, which compares luminances. The Grown overloads
 * share the factor from Growth, which reads the application font at each call, so a changed font
 * counts from the next call on.
 */
#include "DesktopLook.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace {
double Channel(double c)
{
    // Undoes the sRGB gamma, since the weights in Luminance apply to linear light.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}
} // namespace

double TDesktopLook::ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter: black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool TDesktopLook::IsLarge(const QFont& font)
{
    // A font set in pixels reports -1 here and so counts as not large.
    const double points = font.pointSizeF();
    return points >= 18 || (points >= 14 && font.bold());
}

QColor TDesktopLook::Readable(
    const QColor& designed, const QColor& background, const QColor& fallback, double least)
{
    if (ContrastRatio(designed, background) >= least)
        return designed;
    if (ContrastRatio(fallback, background) >= least)
        return fallback;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

double TDesktopLook::Growth()
{
    // A font set in pixels has no point size: it is taken as not larger.
    const double desktop = QApplication::font().pointSizeF();
    // A 12 point desktop font gives 12 / 9 = 1.33, which turns a length of 25 into 33.
    return desktop > 0 ? std::max(1.0, desktop / kDesignedPointSize) : 1.0;
}

int TDesktopLook::Grown(int designed)
{
    return static_cast<int>(std::lround(designed * Growth()));
}

QSize TDesktopLook::Grown(QSize designed)
{
    return QSize(Grown(designed.width()), Grown(designed.height()));
}

QFont TDesktopLook::Grown(QFont designed)
{
    const double growth = Growth();
    if (growth > 1)
        designed.setPointSizeF(designed.pointSizeF() * growth);
    return designed;
}
