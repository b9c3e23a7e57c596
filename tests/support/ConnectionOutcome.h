#pragma once

#include "DesktopFrame.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>

// What a tray window did with a connection within the limit: "reply", "garbage", "closed" when
// it hung up without a word, "silent", or "error <reason>".
inline std::string ConnectionOutcome(int fd, std::chrono::seconds limit)
{
    timeval timeout { static_cast<time_t>(limit.count()), 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    uint8_t reply[kFrameSize];
    const ssize_t n = ::recv(fd, reply, sizeof reply, MSG_WAITALL);
    if (n == 0 || (n < 0 && errno == ECONNRESET))
        return "closed";
    if (n < 0)
        return errno == EAGAIN ? "silent" : std::string("error ") + std::strerror(errno);
    return DecodeFrame(reply, static_cast<size_t>(n)) ? "reply" : "garbage";
}
