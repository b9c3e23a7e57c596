/*
 * Reads the system's name, release numbers and memory size from the kernel, with zeros or defaults
 * where a call fails.
 */
#include "OsInfo.h"

#include <charconv>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <tuple>

std::pair<uint32_t, uint32_t> ReleaseNumbers(std::string_view release)
{
    // Reads digits at the front of text and steps past them; leaves 0 when there are none or
    // they do not fit.
    auto number = [](std::string_view& text) {
        uint32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // A number too big for 32 bits is still stepped past, so "99999999999.5" gives 0 and 5.
        if (error != std::errc())
            value = 0;
        text.remove_prefix(static_cast<size_t>(end - text.data()));
        return value;
    };
    const uint32_t major = number(release);
    if (release.empty() || release.front() != '.')
        return { major, 0 };
    release.remove_prefix(1);
    return { major, number(release) };
}

const TOsVersionInfo& SystemOsVersion()
{
    // The static's initializer runs once, even when several threads make the first call.
    static const TOsVersionInfo version = [] {
        TOsVersionInfo info;
        info.PlatformId = kPlatformOther;
        utsname names {};
        if (uname(&names) == 0) {
            info.SystemName = names.sysname;
            std::tie(info.MajorVersion, info.MinorVersion) = ReleaseNumbers(names.release);
        }
        return info;
    }();
    return version;
}

uint64_t TotalPhysicalMemory()
{
    struct sysinfo figures { };
    if (sysinfo(&figures) != 0)
        return 0;
    // totalram counts units of mem_unit bytes; a product beyond 64 bits is reported as the largest
    // value instead of wrapping round.
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(figures.totalram), figures.mem_unit, &bytes))
        return UINT64_MAX;
    return bytes;
}
