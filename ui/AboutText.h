#pragma once

#include "OsInfo.h"

#include <QString>
#include <cstdint>
#include <string>

// The About box's operating-system line, e.g. "Windows NT 5.1 (Build 2600: Service Pack 2)" or
// "Linux 6.1". Bytes in, bytes out: the service-pack text is put in unchanged.
std::string OsText(const TOsVersionInfo& version);

// The caption of the memory line, naming the system the figure is of: "Memory Available to
// Windows:" on Windows, "Memory Available to Linux:" on Linux.
std::string MemoryCaption(const TOsVersionInfo& version);

// The About box's memory line: whole kilobytes grouped in threes with the given separator, then
// " KB" (524,288 KB for 512 MB). Zero kilobytes write no digits at all, only " KB".
QString MemoryText(uint64_t bytes, const QString& thousandSeparator);
