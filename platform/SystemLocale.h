#pragma once

#include "DateText.h"

#include <QString>

// The user's short date format and date separator, from the locale Qt reads (LC_ALL, LC_TIME,
// LANG). The C and POSIX locales, and formats that are not purely numeric, give "m/d/yy" with '/'.
TDateFormat SystemDateFormat();

// The short date format for a Qt date pattern: Qt's d, dd, M, MM, yy and yyyy become d, dd, m, mm,
// yy and yyyy, the one separator character becomes '/' and blanks stay. A pattern that the date
// text could not read back (names of months or days, quoted text, several kinds of separator,
// anything beyond ASCII) gives the default.
TDateFormat DateFormatFromQtPattern(const QString& pattern);
