#include "DesktopLook.h"
#include "WcagLeastContrast.h"

#include <QFont>
#include <gtest/gtest.h>
#include <string>

// Which text the program lets stand out less: only what WCAG counts as large.

namespace {
QFont Font(double points, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
} // namespace

TEST(LargeText, IsEighteenPointOrFourteenPointBold)
{
    struct TCase {
        double Points;
        bool Bold;
        bool Large;
    };
    const TCase cases[] = {
        { 9, false, false },
        { 14, false, false },
        { 16, false, false },
        { 17.5, false, false },
        { 18, false, true },
        { 24, false, true },
        { 13.5, true, false },
        { 14, true, true },
        { 20, true, true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Points) + (c.Bold ? " pt bold" : " pt"));
        EXPECT_EQ(TDesktopLook::IsLarge(Font(c.Points, c.Bold)), c.Large);
        // The program's threshold for the text is never below what WCAG asks of it.
        const double least = TDesktopLook::IsLarge(Font(c.Points, c.Bold)) ? TDesktopLook::kLeastLargeContrast
                                                                           : TDesktopLook::kLeastContrast;
        EXPECT_GE(least, WcagLeastContrast(Font(c.Points, c.Bold)));
    }
    // A font set in pixels has no point size; it is not taken as large.
    QFont pixels(QStringLiteral("Liberation Sans"));
    pixels.setPixelSize(40);
    EXPECT_FALSE(TDesktopLook::IsLarge(pixels));
}
