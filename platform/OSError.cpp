#include "OSError.h"

#include "Errors.h"

#include <cstring>

std::string OSErrorMessage(int code)
{
    if (code == 0)
        return "A call to an OS function failed";
    char buffer[256];
    // The GNU strerror_r may hand back a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return "System Error.  Code: " + std::to_string(code) + ".\n" + text;
}

void RaiseOSError(int code)
{
    throw EOSError(code, OSErrorMessage(code));
}
