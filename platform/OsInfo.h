#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// The operating system's version figures, in the shape that the Windows version call gives them,
// so that the About box words every system the same way.
inline constexpr uint32_t VER_PLATFORM_WIN32s = 0;
inline constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;
// What we report for a system that is not Windows at all: like every platform other than the two
// above, it is shown by SystemName and its version only.
inline constexpr uint32_t kPlatformOther = 0x100;

struct TOsVersionInfo {
    uint32_t PlatformId = VER_PLATFORM_WIN32s;
    uint32_t MajorVersion = 0;
    uint32_t MinorVersion = 0;
    uint32_t BuildNumber = 0;
    std::string CSDVersion; // the service-pack text, bytes as the system gives them
    std::string SystemName = "Windows"; // the name of a platform that is neither 1 nor 2
};

// This system's figures from uname(): its own name, the release's first two numbers, no build.
// Read on first use and kept, as they cannot change while the program runs.
const TOsVersionInfo& SystemOsVersion();

// The first two numbers of a release text such as "6.1.0-18-amd64" (6 and 1); a missing or
// unreadable number is 0.
std::pair<uint32_t, uint32_t> ReleaseNumbers(std::string_view release);

// Total physical memory in bytes, from sysinfo(); 0 when the system does not say.
uint64_t TotalPhysicalMemory();
