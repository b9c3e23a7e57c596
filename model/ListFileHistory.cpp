#include "ListFileHistory.h"

#include "Errors.h"
#include "FileContent.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// A digest of the file's content; nullopt when it cannot be read.
std::optional<uint64_t> DigestOf(const std::string& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return std::nullopt;
    std::vector<char> block(size_t { 1 } << 16);
    uint64_t digest = 0;
    for (;;) {
        const ssize_t count = ::read(file, block.data(), block.size());
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ::close(file);
            return std::nullopt;
        }
        const uint64_t part
            = std::hash<std::string_view>()(std::string_view(block.data(), static_cast<size_t>(count)));
        digest = (digest ^ part) * 1099511628211ull + static_cast<uint64_t>(count);
    }
    ::close(file);
    return digest;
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
        static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
        static_cast<int64_t>(st.st_ctim.tv_nsec) };
}

TListFileHistory::TRecord TListFileHistory::RecordOf(const std::string& path, bool partlyRead)
{
    TRecord record { partlyRead, StampOf(path), std::nullopt };
    // Two seconds: the coarsest clock of a file system in use (FAT's) and then some.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t lastChange = std::max(record.Stamp.ModifiedSec, record.Stamp.ChangedSec);
    if (record.Stamp.Exists && static_cast<int64_t>(now.tv_sec) - lastChange < 2)
        record.Digest = DigestOf(path);
    return record;
}

void TListFileHistory::Read(const std::string& path, bool complete)
{
    // A complete read of a file read only in part before brings the rest into the list too.
    FFiles[AbsolutePath(path)] = RecordOf(path, !complete);
}

void TListFileHistory::Written(const std::string& path)
{
    FFiles[AbsolutePath(path)] = RecordOf(path, false);
}

TKeptFile TListFileHistory::KeepBeforeSave(const std::string& path)
{
    const auto found = FFiles.find(AbsolutePath(path));
    if (found == FFiles.end())
        return {};
    TRecord& record = found->second;
    const TStamp now = StampOf(path);
    TKeepReason reason = TKeepReason::None;
    if (now.Exists && record.PartlyRead)
        reason = TKeepReason::PartlyRead;
    else if (Differs(record, now, path))
        reason = TKeepReason::ChangedOnDisk;
    if (reason == TKeepReason::None)
        return {};
    TKeptFile kept { reason, CopyToFreeBackup(path) };
    // That content is safe now: a save that fails after this does not copy it a second time.
    record = RecordOf(path, false);
    return kept;
}

bool TListFileHistory::ChangedOnDisk(const std::string& path) const
{
    const auto found = FFiles.find(AbsolutePath(path));
    if (found == FFiles.end())
        return false;
    return Differs(found->second, StampOf(path), path);
}

bool TListFileHistory::Differs(const TRecord& record, const TStamp& now, const std::string& path)
{
    return now.Exists && (now != record.Stamp || (record.Digest && DigestOf(path) != record.Digest));
}
