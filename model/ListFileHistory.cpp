#include "ListFileHistory.h"

#include "Errors.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// One key per file, however the path names it.
std::string FileKey(const std::string& path)
{
    std::error_code ec;
    fs::path key = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        key = fs::absolute(path, ec).lexically_normal();
    return key.string();
}

std::string BackupCandidate(const std::string& path, int n)
{
    return n == 0 ? path + ".bak" : path + ".bak." + std::to_string(n);
}

// Copies without ever replacing an earlier copy: a name taken in the meantime just moves the
// copy on to the next name.
std::string CopyToFreeBackup(const std::string& path)
{
    for (int n = 0;; ++n) {
        const std::string backup = BackupCandidate(path, n);
        std::error_code ec;
        if (fs::exists(backup, ec))
            continue;
        if (fs::copy_file(path, backup, fs::copy_options::none, ec))
            return backup;
        if (ec == std::errc::file_exists)
            continue;
        throw Exception("Could not keep a copy of '" + path + "' as '" + backup + "': " + ec.message());
    }
}
} // namespace

void TListFileHistory::Read(const std::string& path, bool complete)
{
    if (complete)
        FPartlyRead.erase(FileKey(path));
    else
        FPartlyRead.insert(FileKey(path));
}

void TListFileHistory::Written(const std::string& path)
{
    FPartlyRead.erase(FileKey(path));
}

TKeptFile TListFileHistory::KeepBeforeSave(const std::string& path)
{
    const std::string key = FileKey(path);
    if (!FPartlyRead.contains(key))
        return {};
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        FPartlyRead.erase(key); // nothing left there to lose
        return {};
    }
    TKeptFile kept { TKeepReason::PartlyRead, CopyToFreeBackup(path) };
    FPartlyRead.erase(key);
    return kept;
}
