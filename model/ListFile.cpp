#include "ListFile.h"

#include "CSVFieldCounter.h"
#include "DateReadCache.h"
#include "DayTextCache.h"
#include "Errors.h"
#include "LineReader.h"
#include "SavedRecordReader.h"
#include "StrParser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"";
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Codes of the list file error table, and the base that keeps other errno values apart from them.
constexpr int kFileNotFound = 2;
constexpr int kInvalidFilename = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kReadBeyondEnd = 100;
constexpr int kDiskFull = 101;
constexpr int kInvalidNumericInput = 106;
constexpr int kOtherErrorBase = 1000;

bool IsBlank(std::string_view line)
{
    for (char c : line)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

// The path in quotes as a message names it: absolute, so that the user can tell which file,
// but with its links as they are.
std::string ShownPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return "'" + (ec ? path : absolute.lexically_normal().string()) + "'";
}

// Where the columns of the list file lie in its records, as the header named them.
struct TColumns {
    size_t Count = 0;
    int Subject = -1;
    int StartDate = -1;
    int Description = -1;
    int Completed = -1;

    explicit TColumns(const std::vector<std::string_view>& header)
        : Count(header.size())
    {
        for (size_t i = 0; i < header.size(); ++i) {
            const std::string name = AsciiUpperCase(std::string(header[i]));
            const int position = static_cast<int>(i);
            if (name == "SUBJECT")
                Subject = position;
            else if (name == "START DATE")
                StartDate = position;
            else if (name == "DESCRIPTION")
                Description = position;
            else if (name == "COMPLETED")
                Completed = position;
        }
    }
};

// Appends the item of one complete record. The date is read first, so a record whose date is
// not valid leaves no item behind and takes no ID.
void AddRecord(TTodoList& list, const TColumns& columns, const std::vector<std::string_view>& fields,
    const TDateText& dates, TDateReadCache& dateReader, TDateTime today)
{
    TDateTime startDate = today; // a file without START DATE puts its items on today
    if (columns.StartDate >= 0) {
        const std::string_view text = fields[static_cast<size_t>(columns.StartDate)];
        if (!dateReader.TryParse(text, startDate))
            startDate = dates.Parse(std::string(text)); // raises the error naming the text
    }
    const bool completed = columns.Completed >= 0 && fields[static_cast<size_t>(columns.Completed)] == "x";
    const std::string_view description
        = columns.Description >= 0 ? fields[static_cast<size_t>(columns.Description)] : std::string_view();
    TTodoItem& item = list.CreateItem(
        std::string(fields[static_cast<size_t>(columns.Subject)]), std::string(description));
    item.Completed = completed;
    item.StartDate = startDate;
}

// The number of the line (from 1) that begins at offset in the file.
uint64_t LineAt(const std::string& path, uint64_t offset)
{
    TLineReader reader(path);
    uint64_t number = 1;
    std::string_view line;
    while (reader.Offset() < offset && reader.ReadLine(line))
        ++number;
    return number;
}

// AddRecord for the record whose first line begins at start: a date it cannot read is told
// with the file and the line, so that the user can find it. Counted only then, by reading the
// file again up to there.
void AddRecordOfLine(TTodoList& list, const TColumns& columns, const std::vector<std::string_view>& fields,
    const TDateText& dates, TDateReadCache& dateReader, TDateTime today, const std::string& path,
    uint64_t start)
{
    try {
        AddRecord(list, columns, fields, dates, dateReader, today);
    } catch (const EConvertError& error) {
        throw EConvertError(std::string(error.what()) + " (line " + std::to_string(LineAt(path, start))
            + " of " + ShownPath(path) + ")");
    }
}

char* Put(char* out, std::string_view bytes)
{
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// The record of an item, unless its subject is empty: the fields between double quotes,
// nothing escaped, CR LF at the end. Sized first and copied in, as a save writes millions.
void AppendRecord(std::string& text, const TTodoItem& item, TDayTextCache& dates)
{
    if (item.Subject.empty())
        return;
    constexpr std::string_view kBetween = "\",\"";
    const std::string_view date = dates.Text(item.StartDate);
    const std::string_view completed = item.Completed ? "x" : "";
    const size_t at = text.size();
    text.resize(at + 1 + item.Subject.size() + date.size() + item.Description.size() + completed.size()
        + 3 * kBetween.size() + 1 + kLineBreak.size());
    char* p = text.data() + at;
    *p++ = '"';
    p = Put(p, item.Subject);
    p = Put(p, kBetween);
    p = Put(p, date);
    p = Put(p, kBetween);
    p = Put(p, item.Description);
    p = Put(p, kBetween);
    p = Put(p, completed);
    *p++ = '"';
    Put(p, kLineBreak);
}

// The new content's file until it is renamed over the old one; removed if that never happens.
// Its writer holds a lock on it for as long as it lives, so the file of a save that was killed
// can be told from one still being written, and removed by a later save.
struct TTempFile {
    std::string Path;
    int File = -1;

    ~TTempFile()
    {
        // Removed while still locked, so no sweep of another save is in its way.
        if (!Path.empty())
            ::unlink(Path.c_str());
        if (File >= 0)
            ::close(File);
    }
};

// Temporary files are named "." + the list file's name (cut to 200 bytes) + this + 8 hex digits.
constexpr std::string_view kTempMarker = ".listamo-";
constexpr size_t kTempDigits = 8;

std::string TempPrefix(const std::string& name)
{
    return "." + name.substr(0, 200) + std::string(kTempMarker);
}

std::string RandomSuffix()
{
    static std::mt19937 random { std::random_device {}() };
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
    return text;
}

// A name made by TempPrefix and RandomSuffix.
bool IsTempName(std::string_view entry, std::string_view prefix)
{
    if (entry.size() != prefix.size() + kTempDigits || entry.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : entry.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Removes the temporary files that saves of this list file left when they were killed: ours,
// and with no writer holding their lock any more. Best effort: nothing here stops a save.
void RemoveStaleTempFiles(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempName(entry->d_name, prefix))
            continue;
        const int file = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat status;
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
            && ::flock(file, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(file);
    }
    ::closedir(dir);
}

// Locks the new temporary file. False when the file is no longer the one at its name: a sweep
// of another save took it for stale in the moment before the lock, and removed it.
bool LockTempFile(const TTempFile& temp)
{
    if (::flock(temp.File, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK; // a file system without locks: nothing sweeps there either
    struct stat opened, named;
    return ::fstat(temp.File, &opened) == 0 && ::lstat(temp.Path.c_str(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Where a chain of symbolic links that starts at path ends: the first name that is not a link
// (missing, say). A chain too long to follow ends where it was left; its stat then fails.
std::string LinkEnd(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status { };
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        std::string link(static_cast<size_t>(status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<size_t>(length) >= link.size())
            break;
        link.resize(static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        path = link.starts_with('/') || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return path;
}

// What is at a path that is neither a regular file nor a folder.
std::string KindOfFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// True when the regular file at path begins with a UTF-8 byte-order mark. Only a regular file is
// opened, and without waiting, so a file put in its place since it was looked at cannot hold
// this up.
bool BeginsWithByteOrderMark(const std::string& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
        return false;
    struct stat status { };
    char start[3] = {};
    const bool mark = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode)
        && ::pread(file, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start)
        && std::memcmp(start, kByteOrderMark.data(), sizeof start) == 0;
    ::close(file);
    return mark;
}

void WriteAll(int file, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(file, bytes.data(), std::min<size_t>(bytes.size(), size_t { 1 } << 30));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            RaiseFileError(errno, path);
        }
        bytes.remove_prefix(static_cast<size_t>(count));
    }
}

} // namespace

// How operating-system errors become list file error codes, for loading and saving alike:
//   ENOENT                                   2  "File not found"
//   ENOTDIR, EISDIR, ENAMETOOLONG, ELOOP     3  "Invalid filename" (a folder in the path is a
//                                               file, the path names a folder, or is too long)
//   EMFILE, ENFILE                           4  "Too many open files"
//   EACCES, EPERM, EROFS                     5  "File access denied"
//   ENOSPC, EDQUOT, EFBIG                  101  "Disk full" (EFBIG: the file size limit)
//   any other                     1000 + errno  "I/O error %d", e.g. 1005 for EIO; the offset
//                                               keeps errno values such as EIO (5) or
//                                               ENETUNREACH (101) from reading as table codes.
int InOutErrorCode(int osError)
{
    switch (osError) {
    case ENOENT:
        return kFileNotFound;
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kInvalidFilename;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kDiskFull;
    default:
        return kOtherErrorBase + osError;
    }
}

void RaiseInOutError(int osError)
{
    const int code = InOutErrorCode(osError);
    throw EInOutError(code, InOutErrorMessage(code));
}

void RaiseFileError(int osError, const std::string& path)
{
    const int code = InOutErrorCode(osError);
    throw EInOutError(
        code, InOutErrorMessage(code) + ": " + ShownPath(path) + " (" + std::strerror(osError) + ")");
}

void RaiseNotAListFile(const std::string& path, unsigned mode)
{
    std::string what = ShownPath(path);
    struct stat status { };
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            what += " leads to '" + std::string(resolved) + "', which";
            std::free(resolved);
        }
    }
    throw EInOutError(InOutErrorCode(EINVAL),
        what + " is " + KindOfFile(static_cast<mode_t>(mode))
            + ", not a file: a list is never read from it or saved over it.");
}

std::string InOutErrorMessage(int code)
{
    switch (code) {
    case kFileNotFound:
        return "File not found";
    case kInvalidFilename:
        return "Invalid filename";
    case kTooManyOpenFiles:
        return "Too many open files";
    case kAccessDenied:
        return "File access denied";
    case kReadBeyondEnd:
        return "Read beyond end of file";
    case kDiskFull:
        return "Disk full";
    case kInvalidNumericInput:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

TLoadResult LoadFromFile(TTodoList& list, const std::string& path, const TDateText& dates)
{
    // Looked at before it is opened: only a regular file is a list, and opening anything else
    // (a FIFO, a device) could wait or have effects of its own.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return TLoadResult::NoFile;
        RaiseFileError(errno, path); // a link that leads back to itself, say
    }
    if (S_ISDIR(status.st_mode))
        return TLoadResult::NoFile;
    if (!S_ISREG(status.st_mode))
        RaiseNotAListFile(path, status.st_mode);

    TLineReader reader(path);
    // Room for more items than a file of this size is likely to hold (records are rarely under
    // 48 bytes), so that a large list is not moved again while it grows. Room never used costs
    // address space only.
    list.Reserve(static_cast<int32_t>(std::min<off_t>(status.st_size / 48, off_t { 1 } << 24)));
    const TDateTime now = dates.Now();
    const TDateTime today = std::trunc(now);
    int currentYear = 0;
    unsigned month = 0, day = 0;
    DecodeDate(now, currentYear, month, day);
    TDateReadCache dateReader(dates, currentYear);

    // A file that begins with the header SaveToFile writes is read record by record as
    // SaveToFile lays records out wherever that layout fits, and line by line as below
    // wherever it does not (see TSavedRecordReader for the rule and why it changes nothing the
    // line-by-line reading gets right). Records of other files are read line by line only.
    TSavedRecordReader savedRecords(reader, dateReader);
    bool savedLayout = false;
    {
        const std::string header = std::string(kHeader).append(kLineBreak);
        std::string_view ahead = reader.Ahead();
        while (ahead.size() < header.size() && reader.ReadAhead())
            ahead = reader.Ahead();
        savedLayout = ahead.substr(0, header.size()) == header;
    }
    TSavedRecord saved;

    std::optional<TColumns> columns;
    std::vector<std::string_view> fields;
    // A record that is still short of fields, with the lines read for it joined by CR LF.
    std::string pending;
    uint64_t pendingStart = 0; // where in the file its first line begins
    TCSVFieldCounter pendingFields;
    std::string_view line;
    for (;;) {
        if (savedLayout && columns && pending.empty() && savedRecords.Read(saved)) {
            TTodoItem& item = list.CreateItem(std::string(saved.Subject), std::string(saved.Description));
            item.Completed = saved.Completed;
            item.StartDate = saved.StartDate;
            continue;
        }
        const uint64_t lineStart = reader.Offset();
        if (!reader.ReadLine(line))
            break;
        if (!pending.empty()) {
            pending.append(kLineBreak).append(line);
            if (pendingFields.Count(pending) < columns->Count)
                continue;
            ParseCSVFields(pending, fields);
            AddRecordOfLine(list, *columns, fields, dates, dateReader, today, path, pendingStart);
            pending.clear();
            continue;
        }
        if (IsBlank(line))
            continue;
        ParseCSVFields(line, fields);
        if (!columns) {
            // The first line that is not blank is the header.
            columns.emplace(fields);
            if (columns->Subject < 0)
                return TLoadResult::NoSubject;
        } else if (fields.size() < columns->Count) {
            pending.assign(line);
            pendingStart = lineStart;
            pendingFields.Reset();
            pendingFields.Count(pending);
        } else {
            AddRecordOfLine(list, *columns, fields, dates, dateReader, today, path, lineStart);
        }
    }
    // A file of blanks, control bytes or NULs (as a crash can leave) is not an empty list.
    if (!columns && status.st_size > 0)
        return TLoadResult::NoHeader;
    // A record cut short, by the end of the file or a Ctrl-Z, or bytes a Ctrl-Z hid.
    if (!pending.empty() || reader.StoppedBeforeEnd())
        return TLoadResult::PartlyLoaded;
    return TLoadResult::Loaded;
}

std::string ListFileText(const TTodoList& list, const TDateText& dates)
{
    size_t size = kHeader.size() + kLineBreak.size();
    for (const TTodoItem& item : list.Items())
        size += item.Subject.size() + item.Description.size() + 32;
    std::string text;
    text.reserve(size);
    text.append(kHeader).append(kLineBreak);
    TDayTextCache texts(dates);
    for (const TTodoItem& item : list.Items())
        AppendRecord(text, item, texts);
    return text;
}

void SaveToFile(const TTodoList& list, const std::string& path, const TDateText& dates)
{
    if (path.empty())
        return;
    // In pieces of about a megabyte: a buffer that stays in the cache writes faster than
    // the whole file's text made first.
    constexpr size_t kPieceSize = size_t { 1 } << 20;
    const TTodoList::TItems items = list.Items();
    TTodoList::TIterator next = items.begin();
    bool header = true;
    TDayTextCache texts(dates);
    ReplaceFile(path, [&](std::string& piece) {
        // Room for a piece and the record that ends it, made once, so that the buffer is not
        // copied again and again while it grows.
        piece.reserve(kPieceSize + kPieceSize / 8);
        if (header) {
            piece.append(kHeader).append(kLineBreak);
            header = false;
        }
        for (; next != items.end() && piece.size() < kPieceSize; ++next)
            AppendRecord(piece, *next, texts);
        return next != items.end();
    });
}

void ReplaceFile(const std::string& path, const std::function<bool(std::string& piece)>& content)
{
    // A symbolic link stays a link: the file it leads to is the one replaced.
    std::string target = path;
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        } else if (errno == ENOENT) {
            // A link to a file not made yet: the file is made where it leads.
            target = LinkEnd(path);
        }
    }

    bool exists = true;
    if (::stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT)
            RaiseFileError(errno, path); // a link that leads back to itself, say
        exists = false;
    } else if (S_ISDIR(status.st_mode)) {
        RaiseFileError(EISDIR, path);
    } else if (!S_ISREG(status.st_mode)) {
        // A FIFO or a device in the list's place (/dev/null, say) is never replaced.
        RaiseNotAListFile(path, status.st_mode);
    } else if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        // A file the user may not write is not replaced behind their back.
        RaiseFileError(errno, path);
    }
    const mode_t mode = exists ? status.st_mode & 07777 : 0666;
    // A byte-order mark that began the file begins it again: the tools that wrote it look for it.
    bool byteOrderMark = exists && BeginsWithByteOrderMark(target);

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A hidden name of at most 255 bytes however long the list file's name is.
    const std::string prefix = TempPrefix(name);
    RemoveStaleTempFiles(folder, prefix);
    TTempFile temp;
    for (int attempt = 0;; ++attempt) {
        std::string candidate = folder + prefix + RandomSuffix();
        // A new file gets the usual mode, which the umask trims.
        temp.File = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (temp.File < 0) {
            if (errno != EEXIST || attempt == 100)
                RaiseFileError(errno, path);
            continue;
        }
        temp.Path = std::move(candidate);
        if (LockTempFile(temp))
            break;
        // The sweep that took it removes it.
        ::close(temp.File);
        temp.File = -1;
        temp.Path.clear();
        if (attempt == 100)
            RaiseFileError(EAGAIN, path);
    }
    std::string piece;
    for (bool more = true; more;) {
        piece.clear();
        more = content(piece);
        if (std::exchange(byteOrderMark, false)
            && piece.compare(0, kByteOrderMark.size(), kByteOrderMark) != 0)
            WriteAll(temp.File, kByteOrderMark, path);
        WriteAll(temp.File, piece, path);
    }
    if (exists)
        ::fchmod(temp.File, mode); // best effort: some file systems keep no permission bits
    if (::fsync(temp.File) != 0)
        RaiseFileError(errno, path);
    // Renamed while still open, and so locked: a sweep of another save takes an unlocked
    // temporary file for one a killed save left. The content is on disk since the fsync, so
    // closing has nothing left to report.
    if (::rename(temp.Path.c_str(), target.c_str()) != 0)
        RaiseFileError(errno, path);
    temp.Path.clear();
    ::close(temp.File);
    temp.File = -1;

    // Make the rename itself durable; the new content is already in place, so a failure here
    // is not reported.
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}
