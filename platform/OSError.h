#pragma once

#include <string>

// The user's text for a failed operating-system call: "System Error.  Code: %d." with the
// system's text on the next line, or "A call to an OS function failed" when there is no code.
std::string OSErrorMessage(int code);

// Raises EOSError for the code (an errno value).
[[noreturn]] void RaiseOSError(int code);
