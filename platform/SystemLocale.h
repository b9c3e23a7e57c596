#pragma once

#include "DateText.h"

#include <QString>
#include <vector>

// The user's short date format and date separator, from the locale that decides how times and
// dates are written: LC_ALL, else LC_TIME, else LANG, as the C library reads them, so that a
// LANG of C does not hide an LC_TIME. The C and POSIX locales, and formats that are not purely
// numeric, give "m/d/yy" with '/'.
TDateFormat SystemDateFormat();

// The same for a locale name ("de_DE.UTF-8", "C").
TDateFormat DateFormatForLocale(const QString& localeName);

// The short date format for a Qt date pattern: Qt's d, dd, M, MM, yy and yyyy become d, dd, m, mm,
// yy and yyyy, the one separator character becomes '/' and blanks stay. Invisible direction marks
// are left out, and so is a quoted suffix after the last number (Bulgarian "d.MM.yy 'г'."), so
// that such a locale keeps its own numeric order. A pattern that the date text could not read
// back (names of months or days, quoted text elsewhere, several kinds of separator, anything else
// beyond ASCII) gives the default.
TDateFormat DateFormatFromQtPattern(const QString& pattern);

// The numeric short date formats a list from elsewhere may be written in: the ISO form
// (yyyy-mm-dd) first, the default "m/d/yy" next, then those of every locale the toolkit knows,
// the most used first.
const std::vector<TDateFormat>& KnownDateFormats();
