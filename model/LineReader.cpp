#include "LineReader.h"

#include "ListFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBlockSize = size_t { 1 } << 20;
constexpr char kCtrlZ = 26;

} // namespace

TLineReader::TLineReader(const std::string& path)
    : FPath(path)
{
    // Non-blocking, so that a FIFO put in the file's place since it was looked at does not hold
    // the open up; it is refused then, as any file that is not a regular one.
    FFile = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (FFile < 0)
        RaiseFileError(errno, path);
    struct stat status { };
    const int error = ::fstat(FFile, &status) != 0 ? errno : 0;
    if (error != 0 || !S_ISREG(status.st_mode)) {
        ::close(FFile); // no destructor runs for a constructor that raises
        FFile = -1;
        if (error != 0)
            RaiseFileError(error, path);
        RaiseNotAListFile(path, status.st_mode);
    }
    ::posix_fadvise(FFile, 0, 0, POSIX_FADV_SEQUENTIAL);
    FCapacity = kBlockSize;
    FBuffer.reset(new char[FCapacity]);
}

TLineReader::~TLineReader()
{
    if (FFile >= 0)
        ::close(FFile);
}

// Reads more bytes behind those held, keeping the unfinished line; false at the end of the file.
bool TLineReader::Fill()
{
    if (FEndOfFile)
        return false;
    if (FBegin > 0) {
        std::memmove(FBuffer.get(), FBuffer.get() + FBegin, FEnd - FBegin);
        FEnd -= FBegin;
        FScanned -= FBegin;
        FOffset += FBegin;
        FBegin = 0;
    }
    if (FEnd == FCapacity) {
        // One line fills the whole buffer: make room for more of it.
        std::unique_ptr<char[]> larger(new char[FCapacity * 2]);
        std::memcpy(larger.get(), FBuffer.get(), FEnd);
        FBuffer = std::move(larger);
        FCapacity *= 2;
    }
    for (;;) {
        const ssize_t count = ::read(FFile, FBuffer.get() + FEnd, FCapacity - FEnd);
        if (count > 0) {
            FEnd += static_cast<size_t>(count);
            return true;
        }
        if (count == 0) {
            FEndOfFile = true;
            return false;
        }
        if (errno != EINTR)
            RaiseFileError(errno, FPath);
    }
}

// Skips a byte-order mark at the start of the file, once.
void TLineReader::Start()
{
    if (FStarted)
        return;
    FStarted = true;
    while (FEnd - FBegin < 3 && Fill()) { }
    if (FEnd - FBegin >= 3 && std::memcmp(FBuffer.get() + FBegin, "\xEF\xBB\xBF", 3) == 0)
        FBegin += 3;
    FScanned = FBegin;
}

bool TLineReader::ReadLine(std::string_view& line)
{
    Start();
    if (FDone || (FBegin == FEnd && !Fill()))
        return false;
    if (FBuffer[FBegin] == kCtrlZ) {
        FDone = true;
        FStoppedBeforeEnd = FEnd - FBegin > 1 || Fill();
        return false;
    }
    // A line ends at LF, CR LF or a CR alone: lists come from systems that end lines with
    // any of them, and a CR at the end of the bytes held waits for the next one to tell which.
    size_t end = 0;
    size_t breakLength = 1;
    for (;;) {
        const char* const base = FBuffer.get();
        const void* lf = std::memchr(base + FScanned, '\n', FEnd - FScanned);
        const size_t limit = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : FEnd;
        if (const void* cr = std::memchr(base + FScanned, '\r', limit - FScanned)) {
            end = static_cast<size_t>(static_cast<const char*>(cr) - base);
            if (end + 1 < FEnd) {
                breakLength = base[end + 1] == '\n' ? 2 : 1;
                break;
            }
            FScanned = end;
            if (!Fill()) {
                end = FEnd - 1;
                break;
            }
            continue;
        }
        if (lf) {
            end = limit;
            break;
        }
        FScanned = FEnd;
        if (!Fill()) {
            end = FEnd;
            breakLength = 0;
            break;
        }
    }
    line = std::string_view(FBuffer.get() + FBegin, end - FBegin);
    FBegin = end + breakLength;
    FScanned = FBegin;
    return true;
}

std::string_view TLineReader::Ahead()
{
    Start();
    return std::string_view(FBuffer.get() + FBegin, FEnd - FBegin);
}

bool TLineReader::ReadAhead()
{
    Start();
    return Fill();
}

void TLineReader::Skip(size_t count)
{
    FBegin += count;
    FScanned = FBegin;
}
