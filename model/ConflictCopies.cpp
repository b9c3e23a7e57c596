#include "ConflictCopies.h"

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {
std::string Escaped(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The names of one list file's conflict copies.
class TCopyNames {
public:
    explicit TCopyNames(const std::string& listFileName);
    bool Matches(const std::string& candidateName) const;

private:
    std::string FName;
    std::string FStem;
    std::vector<std::regex> FPatterns;
};

TCopyNames::TCopyNames(const std::string& listFileName)
    : FName(listFileName)
    , FStem(fs::path(listFileName).stem().string())
{
    const fs::path name(listFileName);
    const std::string stem = Escaped(name.stem().string());
    const std::string extension = Escaped(name.extension().string());
    FPatterns = {
        // Syncthing: "<name>.sync-conflict-<date>-<time>-<device ID's first 7 characters><ext>"
        // https://docs.syncthing.net/users/syncing.html#conflicting-changes
        std::regex(stem + R"(\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7})" + extension),
        // Nextcloud desktop client: "<name> (conflicted copy <date> <time>)<ext>", newer ones
        // with the user's name before the date.
        // https://docs.nextcloud.com/desktop/latest/conflicts.html
        std::regex(stem + R"( \(conflicted copy (.+ )?\d{4}-\d{2}-\d{2} \d{6}\))" + extension),
        // ownCloud desktop client: "<name>_conflict-<date>-<time><ext>", newer ones
        // "<name> (conflicted copy <date> <time>)<ext>" as above.
        // https://doc.owncloud.com/desktop/next/conflicts.html
        std::regex(stem + R"(_conflict-\d{8}-\d{6})" + extension),
        // Dropbox: "<name> (<computer>'s conflicted copy <date>)<ext>", and " (1)" and so on
        // before the extension when that name is taken.
        // https://help.dropbox.com/organize/conflicted-copy
        std::regex(stem + R"( \(.+'s conflicted copy \d{4}-\d{2}-\d{2}( \(\d+\))?\)( \(\d+\))?)" + extension),
    };
}

bool TCopyNames::Matches(const std::string& candidateName) const
{
    if (candidateName == FName || candidateName.compare(0, FStem.size(), FStem) != 0)
        return false;
    return std::any_of(FPatterns.begin(), FPatterns.end(),
        [&](const std::regex& pattern) { return std::regex_match(candidateName, pattern); });
}
} // namespace

bool IsConflictCopyName(const std::string& listFileName, const std::string& candidateName)
{
    return TCopyNames(listFileName).Matches(candidateName);
}

std::vector<std::string> FindConflictCopies(const std::string& listPath)
{
    std::vector<std::string> copies;
    const fs::path path(listPath);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const TCopyNames names(path.filename().string());
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        std::error_code typeError;
        if (entry->is_regular_file(typeError) && names.Matches(entry->path().filename().string()))
            copies.push_back(entry->path().string());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}
