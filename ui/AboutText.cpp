/*
 * Builds the About box's system and memory lines purely from the values passed in, keeping no
 * state. The platform id picks the wording: two Windows families have fixed names, and any other
 * system goes by its own SystemName.
 */
#include "AboutText.h"

std::string OsText(const TOsVersionInfo& version)
{
    std::string name;
    uint32_t build = 0;
    switch (version.PlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        // The high half of the build number repeats the version.
        name = "Windows 98";
        // For example, 0x040A08AE leaves 0x08AE, build 2222.
        build = version.BuildNumber & 0xFFFFu;
        break;
    case VER_PLATFORM_WIN32_NT:
        name = "Windows NT";
        build = version.BuildNumber;
        break;
    default:
        return version.SystemName + ' ' + std::to_string(version.MajorVersion) + '.'
            + std::to_string(version.MinorVersion);
    }
    std::string text = name + ' ' + std::to_string(version.MajorVersion) + '.'
        + std::to_string(version.MinorVersion) + " (Build " + std::to_string(build);
    if (!version.CSDVersion.empty())
        text += ": " + version.CSDVersion;
    return text + ')';
}

std::string MemoryCaption(const TOsVersionInfo& version)
{
    const bool windows
        = version.PlatformId == VER_PLATFORM_WIN32_WINDOWS || version.PlatformId == VER_PLATFORM_WIN32_NT;
    return "Memory Available to " + (windows ? std::string("Windows") : version.SystemName) + ':';
}

QString MemoryText(uint64_t bytes, const QString& thousandSeparator)
{
    const uint64_t kilobytes = bytes >> 10;
    QString digits = kilobytes == 0 ? QString() : QString::number(kilobytes);
    // Works from the right, so an insertion never shifts a place still to come: "524288" is split
    // at 3, then 0 ends the loop. Empty digits start at -3 and skip it.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, thousandSeparator);
    return digits + QStringLiteral(" KB");
}
