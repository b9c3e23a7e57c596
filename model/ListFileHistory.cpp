#include "ListFileHistory.h"

#include "Errors.h"

#include <filesystem>
#include <sys/stat.h>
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
        if (fs::exists(fs::symlink_status(backup, ec)))
            continue;
        if (fs::copy_file(path, backup, fs::copy_options::none, ec))
            return backup;
        if (ec == std::errc::file_exists)
            continue;
        throw Exception("Could not keep a copy of '" + path + "' as '" + backup + "': " + ec.message());
    }
}
} // namespace

TListFileHistory::TStamp TListFileHistory::StampOf(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return { true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
        static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
        static_cast<int64_t>(st.st_mtim.tv_nsec) };
}

void TListFileHistory::Read(const std::string& path, bool complete)
{
    TRecord& record = FFiles[FileKey(path)];
    // A complete read of a file read only in part before brings the rest into the list too.
    record.PartlyRead = !complete;
    record.Stamp = StampOf(path);
}

void TListFileHistory::Written(const std::string& path)
{
    FFiles[FileKey(path)] = { false, StampOf(path) };
}

TKeptFile TListFileHistory::KeepBeforeSave(const std::string& path)
{
    const auto found = FFiles.find(FileKey(path));
    if (found == FFiles.end())
        return {};
    TRecord& record = found->second;
    const TStamp now = StampOf(path);
    TKeepReason reason = TKeepReason::None;
    if (now.Exists && record.PartlyRead)
        reason = TKeepReason::PartlyRead;
    else if (now.Exists && now != record.Stamp)
        reason = TKeepReason::ChangedOnDisk;
    if (reason == TKeepReason::None)
        return {};
    TKeptFile kept { reason, CopyToFreeBackup(path) };
    // That content is safe now: a save that fails after this does not copy it a second time.
    record = { false, now };
    return kept;
}

bool TListFileHistory::ChangedOnDisk(const std::string& path) const
{
    const auto found = FFiles.find(FileKey(path));
    if (found == FFiles.end())
        return false;
    const TStamp now = StampOf(path);
    return now.Exists && now != found->second.Stamp;
}
