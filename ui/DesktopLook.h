#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

// The designed colours and fonts, kept where the desktop's palette and font let them be read,
// else the desktop's own: a dark or high-contrast palette, a font larger than designed.
class TDesktopLook {
public:
    // The least contrast of normal text to its background, and of large text (14 point bold,
    // 18 point), by the WCAG measure.
    static constexpr double kLeastContrast = 4.5;
    static constexpr double kLeastLargeContrast = 3.0;
    // The least contrast of a mark that tells a state (a check box's outline) to its background.
    static constexpr double kLeastMarkContrast = 3.0;

    // The WCAG contrast ratio of two colours, from 1 (the same) to 21 (black and white).
    static double ContrastRatio(const QColor& a, const QColor& b);
    static bool IsLarge(const QFont& font);
    // The designed colour when it stands out enough from the background, else the desktop's
    // colour for the text (fallback), else black or white, whichever stands out more.
    static QColor Readable(
        const QColor& designed, const QColor& background, const QColor& fallback, double least);
    // The size of the designed text (the list and the editor), which the designed layout fits.
    static constexpr double kDesignedPointSize = 9;
    // How much the desktop's font is larger than the designed text: 1 when it is not larger.
    static double Growth();
    // A designed length in pixels, or a designed font, grown as much as the desktop's font.
    static int Grown(int designed);
    static QSize Grown(QSize designed);
    static QFont Grown(QFont designed);
};
