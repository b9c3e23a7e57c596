/*
 * Builds a file path from the environment alone, without touching the disk.
 */
#include "StateFiles.h"

#include <cstdlib>

std::string PendingNoticeFile()
{
    std::string folder;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        // With neither variable usable the path comes back empty.
        if (home == nullptr || home[0] == '\0')
            return {};
        folder = std::string(home) + "/.local/state";
    }
    return folder + "/Quorvel/Listamo.notices";
}
