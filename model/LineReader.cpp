#include "LineReader.h"

#include "ListFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kBlockSize = size_t { 1 } << 20;
constexpr char kCtrlZ = 26;

} // namespace

TLineReader::TLineReader(const std::string& path)
{
    // Non-blocking, so that a FIFO without a writer reads as empty instead of hanging.
    FFile = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FFile < 0)
        RaiseInOutError(errno);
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
            RaiseInOutError(errno);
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
    size_t end = 0;
    bool lineBreak = true;
    for (;;) {
        if (const void* hit = std::memchr(FBuffer.get() + FScanned, '\n', FEnd - FScanned)) {
            end = static_cast<size_t>(static_cast<const char*>(hit) - FBuffer.get());
            break;
        }
        FScanned = FEnd;
        if (!Fill()) {
            end = FEnd;
            lineBreak = false;
            break;
        }
    }
    const char* const start = FBuffer.get() + FBegin;
    size_t length = end - FBegin;
    if (lineBreak && length > 0 && start[length - 1] == '\r')
        --length;
    FBegin = lineBreak ? end + 1 : end;
    FScanned = FBegin;

    line = std::string_view(start, length);
    if (std::memchr(start, '\r', length)) {
        FScratch.clear();
        for (char c : line)
            if (c != '\r')
                FScratch += c;
        line = FScratch;
    }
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
