#include "ConflictCopies.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool Digits(std::string_view text, size_t count)
{
    return text.size() == count
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "YYYYMMDD-HHMMSS"
bool CompactStamp(std::string_view text)
{
    return text.size() == 15 && Digits(text.substr(0, 8), 8) && text[8] == '-' && Digits(text.substr(9), 6);
}

// "YYYY-MM-DD"
bool DashedDate(std::string_view text)
{
    return text.size() == 10 && Digits(text.substr(0, 4), 4) && text[4] == '-' && Digits(text.substr(5, 2), 2)
        && text[7] == '-' && Digits(text.substr(8), 2);
}

// A user or device name in a copy's name: not empty, and free of the brackets that end it.
bool PlainName(std::string_view text)
{
    return !text.empty() && text.find_first_of("()/") == std::string_view::npos;
}

// Syncthing renames the version that lost to "<name>.sync-conflict-<date>-<time>-<modifiedBy>.<ext>",
// modifiedBy being the short (first seven characters) ID of a device; the date is when the
// conflict was resolved, and the extension is Go's filepath.Ext, so ".todo" has no stem.
// https://docs.syncthing.net/users/faq.html#what-if-there-is-a-conflict
// https://github.com/syncthing/syncthing/issues/7405
bool SyncthingMarker(std::string_view marker)
{
    constexpr std::string_view kTag = ".sync-conflict-";
    if (!StartsWith(marker, kTag))
        return false;
    const std::string_view rest = marker.substr(kTag.size());
    if (rest.size() < 17 || !CompactStamp(rest.substr(0, 15)) || rest[15] != '-')
        return false;
    const std::string_view device = rest.substr(16);
    return !device.empty() && std::all_of(device.begin(), device.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The Nextcloud and ownCloud desktop clients insert " (conflicted copy [<user> ]yyyy-MM-dd hhmmss)"
// before the extension (the user's brackets replaced by "_"); older clients wrote
// "_conflict-yyyyMMdd-hhmmss", or "_conflict_<user>-yyyyMMdd-hhmmss" with a user name set.
// https://github.com/nextcloud/desktop/blob/master/src/common/utility.cpp (makeConflictFileName,
// conflictFileBaseNameFromPattern), likewise
// https://github.com/owncloud/client/blob/master/src/common/utility.cpp
bool NextcloudMarker(std::string_view marker)
{
    constexpr std::string_view kOpen = " (conflicted copy ";
    if (StartsWith(marker, kOpen) && EndsWith(marker, ")")) {
        const std::string_view inner = marker.substr(kOpen.size(), marker.size() - kOpen.size() - 1);
        if (inner.size() < 17)
            return false;
        const std::string_view stamp = inner.substr(inner.size() - 17);
        if (!DashedDate(stamp.substr(0, 10)) || stamp[10] != ' ' || !Digits(stamp.substr(11), 6))
            return false;
        if (inner.size() == 17)
            return true;
        return inner[inner.size() - 18] == ' ' && PlainName(inner.substr(0, inner.size() - 18));
    }
    if (StartsWith(marker, "_conflict-"))
        return CompactStamp(marker.substr(10));
    if (StartsWith(marker, "_conflict_") && marker.size() > 10 + 16) {
        const std::string_view user = marker.substr(10, marker.size() - 10 - 16);
        return PlainName(user) && marker[marker.size() - 16] == '-'
            && CompactStamp(marker.substr(marker.size() - 15));
    }
    return false;
}

// " (n)", the number a name taken already gets.
bool Counter(std::string_view text)
{
    return text.size() >= 4 && StartsWith(text, " (") && EndsWith(text, ")")
        && Digits(text.substr(2, text.size() - 3), text.size() - 3);
}

// Dropbox keeps the other version as "<name> (<computer or user>'s conflicted copy <yyyy-mm-dd>).<ext>",
// numbered when that name is taken already.
// https://www.dropbox.com/help/syncing-uploads/conflicted-copy ("conflicted copy", the name of the
// person or computer responsible, and the date); a copy as named:
// https://github.com/stefankueng/CryptSync/issues/22 ("shopping history.xlsx (DESKTOP-UMS014A's
// conflicted copy 2019-04-24).7z"); numbered: https://github.com/dtjm/textdropapp.com/issues/62
bool DropboxMarker(std::string_view marker)
{
    if (!StartsWith(marker, " ("))
        return false;
    constexpr std::string_view kCopies[] = { "'s conflicted copy ", "\xE2\x80\x99s conflicted copy " };
    for (const std::string_view copy : kCopies) {
        const size_t at = marker.find(copy);
        if (at == std::string_view::npos || !PlainName(marker.substr(2, at - 2)))
            continue;
        std::string_view rest = marker.substr(at + copy.size());
        if (rest.size() < 11 || !DashedDate(rest.substr(0, 10)))
            continue;
        rest.remove_prefix(10);
        // The number comes after the brackets or inside them.
        if (rest == ")" || (StartsWith(rest, ")") && Counter(rest.substr(1))))
            return true;
        if (EndsWith(rest, ")") && Counter(rest.substr(0, rest.size() - 1)))
            return true;
    }
    return false;
}

// The stem and the extension of a name: the extension starts at the last dot, which a name
// beginning with its only dot (".todo") does not have, except to Syncthing.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name, bool dotFirstIsExtension)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (dot == 0 && !dotFirstIsExtension))
        return { name, {} };
    return { name.substr(0, dot), name.substr(dot) };
}

bool HasMarker(std::string_view list, std::string_view candidate, bool dotFirstIsExtension,
    bool (*marker)(std::string_view))
{
    const auto [stem, extension] = SplitName(list, dotFirstIsExtension);
    if (candidate.size() <= stem.size() + extension.size() || !StartsWith(candidate, stem)
        || !EndsWith(candidate, extension))
        return false;
    return marker(candidate.substr(stem.size(), candidate.size() - stem.size() - extension.size()));
}

} // namespace

bool IsConflictCopyName(const std::string& listFileName, const std::string& candidateName)
{
    if (listFileName.empty() || candidateName == listFileName)
        return false;
    return HasMarker(listFileName, candidateName, true, SyncthingMarker)
        || HasMarker(listFileName, candidateName, false, NextcloudMarker)
        || HasMarker(listFileName, candidateName, false, DropboxMarker);
}

std::vector<std::string> FindConflictCopies(const std::string& listPath)
{
    const fs::path path(listPath);
    const std::string listName = path.filename().string();
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const std::string name = entries->path().filename().string();
        if (!IsConflictCopyName(listName, name))
            continue;
        std::error_code statusError;
        if (fs::is_regular_file(entries->symlink_status(statusError)) && !statusError)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back((folder / name).string());
    return paths;
}
