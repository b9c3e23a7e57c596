#pragma once

#include "Desktop.h"

#include <string>
#include <sys/socket.h>
#include <sys/un.h>

// How the windows of one desktop are found in its folder: each listens on a socket named after
// its class and its handle, "<class>.<16 hex digits>". Bytes of the class name other than
// letters, digits, '_' and '-' are written as %XX, so any class name makes one plain file name.
std::string WindowSocketName(const std::string& className, TWindowHandle handle);
// False when the file name is not a window's socket name.
bool ParseWindowSocketName(const std::string& fileName, std::string& className, TWindowHandle& handle);

// The address of a socket in the folder. When the full path does not fit sun_path, the socket
// is reached through the folder's open descriptor (/proc/self/fd/N/name). False when not even
// that fits.
bool MakeSocketAddress(const std::string& folder, int folderFd, const std::string& name, sockaddr_un& address,
    socklen_t& length);

// A random nonzero handle, so a new window never takes a dead one's name.
TWindowHandle NewWindowHandle();
