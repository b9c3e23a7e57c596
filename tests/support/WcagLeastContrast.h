#pragma once

#include <QFont>

// The least contrast WCAG asks of text against its background: 3:1 for large text (18 point, or
// 14 point bold), 4.5:1 for any other. The tests' own rule, so that a test of the program's
// colours never takes its threshold from the code it tests.
inline double WcagLeastContrast(const QFont& font)
{
    const double points = font.pointSizeF();
    const bool large = points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
    return large ? 3.0 : 4.5;
}
