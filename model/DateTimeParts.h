#pragma once

#include "atodoitem.h"

#include <cmath>

// A date-time value is a whole day and a time of day. Before 30 December 1899 the day counts
// down while the time of day still counts up from midnight, so the parts are taken apart by
// truncation, not by rounding down.
inline TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

inline TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}

inline TDateTime CombineDateTime(TDateTime date, TDateTime time)
{
    return date < 0 ? date - time : date + time;
}
