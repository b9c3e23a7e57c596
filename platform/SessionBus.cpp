/*
 * Picks a session bus address from the environment, the runtime folder's socket or a dead end, and
 * puts it into the process environment for later connections.
 */
#include "SessionBus.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string SessionBusAddress(const std::string& environment, const std::string& runtimeFolder)
{
    if (!environment.empty())
        return environment;
    if (!runtimeFolder.empty()) {
        const std::string socket = runtimeFolder + "/bus";
        struct stat status { };
        // A plain file, or a socket another user owns, does not count.
        if (::stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::getuid())
            return "unix:path=" + socket;
    }
    // No transport of this name exists: connecting fails at once, and nothing is launched.
    return "disabled:";
}

void UseOnlyARunningSessionBus()
{
    const char* environment = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string address = SessionBusAddress(environment ? environment : "", runtime ? runtime : "");
    // A variable that is set but empty gets replaced too.
    if (!environment || address != environment)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}
