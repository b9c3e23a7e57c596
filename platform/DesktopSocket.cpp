/*
 * Turns a window's class name and handle into a file name and back, and builds the Unix socket
 * address for such a file. Both name functions share one rule for plain bytes: what the encoder
 * writes as it is, the decoder accepts as it is, and other bytes must come as a %XX escape. A dot
 * is not plain, so the last dot of a name marks where the handle starts. New handles are random
 * and never 0, because the parser refuses a name whose handle is 0.
 */
#include "DesktopSocket.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/random.h>

namespace {

bool plainByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr size_t kHandleDigits = 16;

} // namespace

std::string WindowSocketName(const std::string& className, TWindowHandle handle)
{
    std::string name;
    for (unsigned char c : className) {
        if (plainByte(c)) {
            name += static_cast<char>(c);
        } else {
            // Four bytes hold '%', two hex digits and the terminating zero: a dot (0x2E) becomes
            // "%2E". The byte is unsigned, so 0x80 and above still give two digits.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            name += escaped;
        }
    }
    char digits[kHandleDigits + 2];
    std::snprintf(digits, sizeof digits, ".%016llx", static_cast<unsigned long long>(handle));
    return name + digits;
}

bool ParseWindowSocketName(const std::string& fileName, std::string& className, TWindowHandle& handle)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.size() - dot - 1 != kHandleDigits)
        return false;
    TWindowHandle value = 0;
    for (size_t i = dot + 1; i < fileName.size(); ++i) {
        const int digit = hexValue(fileName[i]);
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<TWindowHandle>(digit);
    }
    std::string decoded;
    for (size_t i = 0; i < dot; ++i) {
        const unsigned char c = fileName[i];
        if (plainByte(c)) {
            decoded += static_cast<char>(c);
        } else if (c == '%' && i + 2 < dot && hexValue(fileName[i + 1]) >= 0
            && hexValue(fileName[i + 2]) >= 0) {
            // "%2E" gives 2 * 16 + 14 = 46, the dot again; the loop's own step then passes the
            // third character.
            decoded += static_cast<char>(hexValue(fileName[i + 1]) * 16 + hexValue(fileName[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    if (value == 0)
        return false;
    // Set only once the whole name has passed, so a refused name leaves the caller's variables as
    // they were.
    className = std::move(decoded);
    handle = value;
    return true;
}

bool MakeSocketAddress(
    const std::string& folder, int folderFd, const std::string& name, sockaddr_un& address, socklen_t& length)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string path = folder + "/" + name;
    if (path.size() >= sizeof address.sun_path && folderFd >= 0)
        path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

TWindowHandle NewWindowHandle()
{
    TWindowHandle handle = 0;
    while (handle == 0) {
        if (getrandom(&handle, sizeof handle, 0) != static_cast<ssize_t>(sizeof handle))
            handle = (static_cast<TWindowHandle>(std::random_device {}()) << 32) ^ std::random_device {}();
    }
    return handle;
}
