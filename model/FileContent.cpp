/*
 * Gives a path one absolute name, reads a regular file whole, and compares such bytes with the
 * text of a save. The functions share no state. A failed read gives nullopt, while an empty file
 * gives an empty string.
 */
#include "FileContent.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    fs::path absolute = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // Links that lead in a circle, say, cannot be resolved; the path is then tidied by its text
    // alone.
    if (ec)
        absolute = fs::absolute(path, ec).lexically_normal();
    return absolute.string();
}

std::optional<std::string> ReadFileBytes(const std::string& path)
{
    // Looked at first, and opened without waiting: a FIFO or a device in the list's place is
    // refused, never opened, and one put there in between holds nothing up.
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes.emplace();
        // The size is only a hint: the loop reads until a count of 0, even if the file grows
        // meanwhile.
        bytes->reserve(static_cast<size_t>(status.st_size));
        char block[1 << 16];
        for (;;) {
            const ssize_t count = ::read(file, block, sizeof block);
            if (count == 0)
                break;
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                // Drops what was read so far, so a caller never takes part of a file for all of
                // it.
                bytes.reset();
                break;
            }
            bytes->append(block, static_cast<size_t>(count));
        }
    }
    ::close(file);
    return bytes;
}

bool HoldsSavedText(const std::string& bytes, const std::string& text)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A 5-byte text matches an 8-byte file that begins with the mark. A text with its own mark
    // gets no second one from a save, so it is compared whole.
    if (bytes.size() == text.size() + kByteOrderMark.size()
        && std::string_view(bytes).starts_with(kByteOrderMark)
        && !std::string_view(text).starts_with(kByteOrderMark))
        return bytes.compare(kByteOrderMark.size(), std::string::npos, text) == 0;
    return bytes == text;
}
