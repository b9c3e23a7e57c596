#include "StateFolder.h"

#include <cstdlib>

std::string StateFolder()
{
    // The base directory specification ignores a relative path in the variable.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/listamo";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/listamo";
    return {};
}
