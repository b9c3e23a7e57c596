/*
 * Checks the functions that turn system facts into the about box's lines, without opening a
 * window. The first four tests run tables of inputs against exact results, and their rows share no
 * state. The last one asks the running machine, so it passes only on Linux.
 */
#include "AboutText.h"
#include "OsInfo.h"

#include <gtest/gtest.h>

namespace {

struct OsCase {
    const char* name;
    TOsVersionInfo version;
    const char* expected;
};

// The system name defaults to "Windows", so only rows for another system have to give one.
TOsVersionInfo Version(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build, std::string csd,
    std::string systemName = "Windows")
{
    return { platform, major, minor, build, std::move(csd), std::move(systemName) };
}

TEST(AboutText, OsLineByPlatform)
{
    // Packs 4 and 10 above a 16-bit build number, giving 0x040A08AE. On platform 1 only the low
    // half, 0x08AE = 2222, may be shown, while platform 2 prints the whole value: 0x00010005 reads
    // 65541.
    const uint32_t win98Build = (4u << 24) | (10u << 16) | 2222u;
    // The service-pack text is not trimmed, so " A" leaves two spaces after the colon. 4000000000
    // lies above the signed 32-bit maximum of 2147483647 and would print as a negative number if
    // it were converted on the way.
    const OsCase cases[] = {
        { "NT with a service pack", Version(2, 5, 1, 2600, "Service Pack 2"),
            "Windows NT 5.1 (Build 2600: Service Pack 2)" },
        { "NT without a service pack", Version(2, 6, 1, 7601, ""), "Windows NT 6.1 (Build 7601)" },
        { "NT keeps the whole build", Version(2, 10, 0, 0x00010005, ""), "Windows NT 10.0 (Build 65541)" },
        { "98 keeps the low half of the build", Version(1, 4, 10, win98Build, ""),
            "Windows 98 4.10 (Build 2222)" },
        { "98 service-pack text unchanged", Version(1, 4, 10, win98Build, " A"),
            "Windows 98 4.10 (Build 2222:  A)" },
        { "platform 0: version only", Version(0, 3, 51, 1057, "Service Pack 5"), "Windows 3.51" },
        { "platform 3: version only", Version(3, 4, 20, 5, ""), "Windows 4.20" },
        { "a system of its own", Version(kPlatformOther, 6, 1, 0, "", "Linux"), "Linux 6.1" },
        { "numbers past 32 bits signed", Version(2, 4000000000u, 0, 4000000000u, ""),
            "Windows NT 4000000000.0 (Build 4000000000)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsText(c.version), c.expected) << c.name;
}

// The caption names the system whose memory it counts.
TEST(AboutText, MemoryCaptionNamesTheRunningSystem)
{
    const OsCase cases[] = {
        { "NT", Version(2, 5, 1, 2600, ""), "Memory Available to Windows:" },
        { "98", Version(1, 4, 10, 0, ""), "Memory Available to Windows:" },
        { "Linux", Version(kPlatformOther, 6, 1, 0, "", "Linux"), "Memory Available to Linux:" },
        { "another system", Version(kPlatformOther, 14, 0, 0, "", "FreeBSD"),
            "Memory Available to FreeBSD:" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryCaption(c.version), c.expected) << c.name;
}

TEST(AboutText, MemoryLineIsWholeKilobytesGroupedInThrees)
{
    struct Case {
        uint64_t bytes;
        const char* separator;
        const char* expected;
    };
    // Bytes are divided by 1024 and rounded down: 999 * 1024 + 1023 still gives 999, and one byte
    // more gives 1,000, the first figure with a separator. The largest input shows that nothing is
    // added before the division, which would wrap round to a small number.
    const Case cases[] = {
        { 0, ",", " KB" }, // #,### writes nothing for 0
        { 1023, ",", " KB" }, // the remainder is dropped
        { 1024, ",", "1 KB" },
        { 999 * 1024 + 1023, ",", "999 KB" },
        { 1000 * 1024, ",", "1,000 KB" },
        { 536870912, ",", "524,288 KB" },
        { 536870912, ".", "524.288 KB" },
        { 4294967295u, ",", "4,194,303 KB" },
        { 17179869184u, ",", "16,777,216 KB" }, // past 4 GiB, no 32-bit cap
        { UINT64_MAX, ",", "18,014,398,509,481,983 KB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryText(c.bytes, QString::fromUtf8(c.separator)), QString::fromUtf8(c.expected))
            << c.bytes << " with '" << c.separator << "'";

    // A locale may group with a character outside ASCII (a narrow no-break space).
    EXPECT_EQ(MemoryText(1234567ull << 10, QString(QChar(0x202F))), QStringLiteral("1\u202F234\u202F567 KB"));
}

TEST(AboutText, ReleaseNumbersAreTheFirstTwo)
{
    struct Case {
        const char* release;
        uint32_t major, minor;
    };
    // Each number is a whole run of digits, so "6.10-rc1" gives 10 and stops at the hyphen. A
    // missing number counts as 0. 99999999999 does not fit 32 bits and becomes 0, yet the 2 after
    // it is still read.
    const Case cases[] = {
        { "6.1.0-18-amd64", 6, 1 },
        { "5.15.0", 5, 15 },
        { "6.10-rc1", 6, 10 },
        { "4", 4, 0 },
        { "4.", 4, 0 },
        { "", 0, 0 },
        { "generic", 0, 0 },
        { "99999999999.2", 0, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseNumbers(c.release), std::make_pair(c.major, c.minor)) << c.release;
}

TEST(AboutText, ThisSystemIsShownByItsOwnName)
{
    const TOsVersionInfo& version = SystemOsVersion();
    EXPECT_EQ(version.PlatformId, kPlatformOther);
    EXPECT_EQ(version.SystemName, "Linux");
    EXPECT_GT(version.MajorVersion, 0u);
    // Built from the reported numbers, as the kernel differs between machines.
    EXPECT_EQ(OsText(version),
        "Linux " + std::to_string(version.MajorVersion) + '.' + std::to_string(version.MinorVersion));
    // Only a floor, 1048576 bytes, since the real amount varies too.
    EXPECT_GT(TotalPhysicalMemory(), uint64_t { 1 } << 20);
}

} // namespace
