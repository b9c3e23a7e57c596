/*
 * Keeps a desktop's windows and atoms as files in one private folder, so separate processes of one
 * user can find and message each other without a central server. The static functions choose the
 * folder's path; the constructor opens it and holds the descriptor that later file calls work
 * through. EnumWindows turns socket files into a table from handle to file name, connectTo looks a
 * handle up there, and SendMessage and PostMessage each open one connection under a single
 * deadline. Failed desktop calls leave their error in FLastError, while an unusable folder raises
 * EOSError.
 */
#include "LinuxDesktop.h"

#include "DesktopFrame.h"
#include "DesktopSession.h"
#include "DesktopSocket.h"
#include "Errors.h"
#include "LinuxDesktopWindow.h"
#include "OSError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxAtomName = 255;
constexpr TAtom kFirstAtom = 0xC000;

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value && *value ? value : fallback;
}

// The folder exists, is a real folder, ours, and open to no one else; raises EOSError otherwise.
int openPrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        RaiseOSError(errno);
    // A symbolic link in the folder's place is refused, and the checks below go through the
    // descriptor, so they judge the very folder that was opened even if the path is replaced
    // meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        RaiseOSError(errno);
    struct stat info { };
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (info.st_uid != ::geteuid())
        error = EACCES;
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        // The error was saved first because close may overwrite errno.
        RaiseOSError(error);
    }
    return fd;
}

bool isPrivateFolder(const std::string& path)
{
    try {
        ::close(openPrivateFolder(path));
        return true;
    } catch (const EOSError&) {
        return false;
    }
}

// The session's runtime directory, when it is a folder of ours (made when missing). After su or
// sudo -E it is the other user's: then it is not used.
bool isOwnRuntimeDir(const std::string& dir)
{
    if (dir.empty())
        return false;
    ::mkdir(dir.c_str(), 0700);
    struct stat info { };
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The folder the login manager made for our sessions: a real folder of ours that nobody else
// may write. Never made here.
bool isLoginFolder(const std::string& dir)
{
    struct stat info { };
    return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 022) == 0;
}

std::string userName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return entry->pw_name;
    return std::to_string(::geteuid());
}

std::string withoutTrailingSlashes(std::string path)
{
    // The size test keeps the root: "/tmp//" becomes "/tmp", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string TLinuxDesktop::RuntimeFolder()
{
    return RuntimeFolder("/run/user/" + std::to_string(::geteuid()));
}

std::string TLinuxDesktop::RuntimeFolder(const std::string& loginFolder)
{
    // Unset and empty both arrive here as "". A directory that is given but not ours skips the
    // login folder and goes straight to the one in temp.
    const std::string given = envOr("XDG_RUNTIME_DIR", "");
    if (isOwnRuntimeDir(given))
        return given;
    // A shell without the variable (ssh, su -, cron) still belongs to the login's session when
    // that has its folder: the copy started in the session keyed its lock there.
    if (given.empty() && isLoginFolder(loginFolder))
        return loginFolder;
    // Qt's own fallback, so both pick the same folder: a private one in temp.
    const std::string temp = withoutTrailingSlashes(envOr("TMPDIR", "/tmp")) + "/runtime-" + userName();
    if (isPrivateFolder(temp))
        return temp;
    // Someone else made that one first: a folder of ours in the cache folder, one per machine
    // (a home shared over the network is seen by several).
    const std::string cache = withoutTrailingSlashes(envOr("XDG_CACHE_HOME", envOr("HOME", "/") + "/.cache"));
    ::mkdir(cache.c_str(), 0700);
    // The rest of the array is zero and the call may fill at most 255 bytes, so even a cut host
    // name ends in a zero.
    char host[256] = "localhost";
    ::gethostname(host, sizeof host - 1);
    const std::string dir = cache + "/listamo-runtime-" + host;
    ::close(openPrivateFolder(dir));
    return dir;
}

namespace {

// The display as a file-name part: an X display as its session names it (":0.0" and ":0" are
// one server), other bytes escaped; a long one (a Wayland socket path) as its hash.
std::string displayKey(std::string display, bool x11)
{
    if (display.empty())
        return "none";
    // ":0.0" becomes ":0" here, and the loop below then writes it as "%3A0".
    if (x11)
        display = TDesktopSession::CanonicalX11Display(display);
    std::string key;
    for (unsigned char c : display) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.') {
            key += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            key += escaped;
        }
    }
    // The escaped length counts, three characters for each escaped byte:
    // "/run/user/1000/wayland-0" has 24 bytes, four of them slashes, so it comes to 32 and is just
    // kept, while "wayland-10" in the same place is hashed to 16 digits.
    if (key.size() <= 32)
        return key;
    uint64_t hash = 1469598103934665603ULL; // FNV-1a
    for (unsigned char c : display)
        hash = (hash ^ c) * 1099511628211ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// Takes the time left anew in each round, so an interrupted poll does not push the deadline back.
// A hang-up or socket error also counts as ready; the caller's next send or recv then meets it.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry { fd, events, 0 };
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool writeAll(int fd, const uint8_t* data, size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a peer that has gone show up as an EPIPE error instead of a SIGPIPE
        // that would end the process. The call itself never blocks; waiting is left to waitFor,
        // which knows the deadline.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return errno = ETIMEDOUT, false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads exactly size bytes; false on time-out, end of stream or error.
bool readAll(int fd, uint8_t* data, size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLIN, deadline))
                return errno = ETIMEDOUT, false;
        } else {
            // The end of the stream sets no errno, so one is given here for the caller to report.
            if (n == 0)
                errno = ECONNRESET;
            return false;
        }
    }
    return true;
}

std::string atomFileName(TAtom atom)
{
    char name[16];
    std::snprintf(name, sizeof name, "atom.%04x", atom);
    return name;
}

} // namespace

TLinuxDesktop::TLinuxDesktop(const std::string& folder)
    : FFolder(folder)
    , FFolderFd(openPrivateFolder(folder))
{
}

TLinuxDesktop::~TLinuxDesktop()
{
    if (FFolderFd >= 0)
        ::close(FFolderFd);
}

std::string TLinuxDesktop::DefaultFolder(const std::string& session)
{
    return FolderFor(RuntimeFolder(), ::geteuid(), session);
}

std::string TLinuxDesktop::FolderFor(const std::string& runtimeDir, uid_t uid, const std::string& session)
{
    const bool wayland = session.rfind("wayland:", 0) == 0;
    // The Wayland key is the path after the eight characters of "wayland:", with a "w" in front.
    // For user 1000 and session ":0" under "/run/user/1000" the folder is
    // "/run/user/1000/listamo-1000-%3A0".
    const std::string key = wayland ? "w" + displayKey(session.substr(8), false) : displayKey(session, true);
    return runtimeDir + "/listamo-" + std::to_string(uid) + "-" + key;
}

// Returns false so that a caller can record the error and leave in one statement; callers with
// another result type use the comma operator.
bool TLinuxDesktop::fail(int error)
{
    FLastError = error;
    return false;
}

// Rebuilds FSockets from the folder. When the folder cannot be opened, the result is empty and the
// old table stays.
std::vector<TWindowHandle> TLinuxDesktop::EnumWindows()
{
    DIR* dir = ::opendir(FFolder.c_str());
    if (!dir) {
        fail(errno);
        return {};
    }
    // Oldest first, so the copy that started first is found first.
    std::vector<std::tuple<int64_t, int64_t, std::string, TWindowHandle>> found;
    while (const dirent* entry = ::readdir(dir)) {
        std::string className;
        TWindowHandle handle = 0;
        // Other files of the folder drop out here: "lock" has no dot, "atom.c123" has too few
        // digits after it, and an "atom.tmp." name fails on its inner dot.
        if (!ParseWindowSocketName(entry->d_name, className, handle))
            continue;
        struct stat info { };
        if (::fstatat(FFolderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        found.emplace_back(info.st_mtim.tv_sec, info.st_mtim.tv_nsec, entry->d_name, handle);
    }
    ::closedir(dir);
    // Orders by modification time in seconds, then nanoseconds; the file name settles a tie, so
    // the order does not depend on how the folder lists its entries.
    std::sort(found.begin(), found.end());
    FSockets.clear();
    std::vector<TWindowHandle> windows;
    for (const auto& [seconds, nanoseconds, name, handle] : found) {
        // The handle alone is the key: if two files carry the same one, the older keeps it and the
        // other is left out.
        if (FSockets.emplace(handle, name).second)
            windows.push_back(handle);
    }
    return windows;
}

// A known handle is answered from the table without looking at the disk; an unknown one costs a
// fresh scan. The name can therefore belong to a socket that has since gone, which the callers
// must expect. Empty means not found.
std::string TLinuxDesktop::socketName(TWindowHandle window)
{
    auto it = FSockets.find(window);
    if (it == FSockets.end()) {
        EnumWindows();
        it = FSockets.find(window);
    }
    return it == FSockets.end() ? std::string() : it->second;
}

std::string TLinuxDesktop::GetClassName(TWindowHandle window, size_t maxChars)
{
    const std::string name = socketName(window);
    struct stat info { };
    std::string className;
    TWindowHandle handle = 0;
    // The file is looked at again because the table may be out of date. The class comes from the
    // name alone, with no connection, so a socket left behind by a dead process still gives its
    // class.
    if (name.empty() || ::fstatat(FFolderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !ParseWindowSocketName(name, className, handle)) {
        fail(ENOENT);
        return {};
    }
    return className.substr(0, maxChars);
}

// Returns a connected, non-blocking descriptor that the caller must close, or -1 with the reason
// in FLastError.
int TLinuxDesktop::connectTo(TWindowHandle window, Clock::time_point deadline)
{
    const std::string name = socketName(window);
    sockaddr_un address {};
    socklen_t length = 0;
    if (name.empty())
        return fail(ENOENT), -1;
    if (!MakeSocketAddress(FFolder, FFolderFd, name, address, length))
        return fail(ENAMETOOLONG), -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(errno), -1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            break;
        // Saved at once, since the calls below may change errno.
        const int error = errno;
        // A full backlog: the window lives but is busy; try again until the deadline.
        if (error == EAGAIN && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (error == EINTR)
            continue;
        ::close(fd);
        // Nobody listens: the window's process is gone. Its socket goes with it.
        if (error == ECONNREFUSED) {
            ::unlinkat(FFolderFd, name.c_str(), 0);
            // Forgetting the name as well makes the next lookup of this handle scan the folder
            // instead of reusing the removed file's name.
            FSockets.erase(window);
        }
        return fail(error), -1;
    }
    ucred peer {};
    socklen_t size = sizeof peer;
    // The kernel supplies the peer's user id, so a listener that belongs to another user is turned
    // down before a message is sent to it.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return fail(EACCES), -1;
    }
    return fd;
}

std::optional<int64_t> TLinuxDesktop::SendMessage(TWindowHandle window, const TMessage& message)
{
    // One deadline covers connecting, writing and reading, so the three together share kReplyWait
    // rather than each having it.
    const auto deadline = Clock::now() + kReplyWait;
    const int fd = connectTo(window, deadline);
    if (fd < 0)
        return std::nullopt;
    const auto frame = EncodeFrame({ TFrameKind::Send, message });
    std::array<uint8_t, kFrameSize> reply {};
    const bool answered = writeAll(fd, frame.data(), frame.size(), deadline)
        && readAll(fd, reply.data(), reply.size(), deadline);
    // Kept before close can change it; it is used only when the exchange failed.
    const int error = errno;
    ::close(fd);
    if (!answered) {
        fail(error);
        return std::nullopt;
    }
    const auto decoded = DecodeFrame(reply.data(), reply.size());
    // The reply must repeat the number of the message sent; its LParam carries the window
    // procedure's result.
    if (!decoded || decoded->Kind != TFrameKind::Reply || decoded->Message.Msg != message.Msg) {
        fail(EPROTO);
        return std::nullopt;
    }
    return decoded->Message.LParam;
}

// True means that the whole frame was handed to the socket, not that the window has handled it: no
// reply is read, and the receiver closes a posted connection before it runs its procedure.
bool TLinuxDesktop::PostMessage(TWindowHandle window, const TMessage& message)
{
    const auto deadline = Clock::now() + kReplyWait;
    const int fd = connectTo(window, deadline);
    if (fd < 0)
        return false;
    const auto frame = EncodeFrame({ TFrameKind::Post, message });
    const bool written = writeAll(fd, frame.data(), frame.size(), deadline);
    if (!written)
        fail(errno);
    ::close(fd);
    return written;
}

TAtom TLinuxDesktop::GlobalAddAtom(const std::string& name)
{
    if (name.empty())
        return fail(EINVAL), 0;
    if (name.size() > kMaxAtomName)
        return fail(ENAMETOOLONG), 0;
    // The name is written in full under a private name first, then linked under the atom's name,
    // so a reader never sees half a name and two adds never take one atom.
    uint64_t token = NewWindowHandle();
    char temp[40];
    std::snprintf(temp, sizeof temp, "atom.tmp.%016llx", static_cast<unsigned long long>(token));
    // O_EXCL makes the call fail if the temporary name exists, so another add's file is never
    // written over.
    const int fd = ::openat(FFolderFd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno), 0;
    const bool written = ::write(fd, name.data(), name.size()) == static_cast<ssize_t>(name.size());
    const int writeError = errno;
    ::close(fd);
    TAtom atom = 0;
    if (!written) {
        fail(writeError);
    } else {
        // linkat fails with EEXIST when the atom is taken, which makes the test and the claim one
        // step; another number is then tried, up to 64 times. Other errors end the loop at once.
        for (int attempt = 0; attempt < 64 && atom == 0; ++attempt) {
            uint16_t random = 0;
            // Without random bytes from the kernel, each try takes 16 bits of the token, starting
            // one bit higher than the try before.
            if (getrandom(&random, sizeof random, 0) != sizeof random)
                random = static_cast<uint16_t>(token >> (attempt % 48));
            // Fourteen random bits below the two fixed top bits keep the atom within 0xC000 to
            // 0xFFFF: 0x1234 gives 0xD234.
            const TAtom candidate = kFirstAtom | (random & 0x3FFF);
            if (::linkat(FFolderFd, temp, FFolderFd, atomFileName(candidate).c_str(), 0) == 0)
                atom = candidate;
            else if (errno != EEXIST)
                break;
        }
        if (atom == 0)
            fail(errno);
    }
    ::unlinkat(FFolderFd, temp, 0);
    // A linked atom survives the removal of the temporary name, since both names lead to the same
    // file. 0 means that no atom was made.
    return atom;
}

size_t TLinuxDesktop::GlobalGetAtomName(TAtom atom, char* buffer, size_t size)
{
    if (size == 0 || atom < kFirstAtom)
        return fail(EINVAL), 0;
    const int fd = ::openat(FFolderFd, atomFileName(atom).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(errno), 0;
    char name[kMaxAtomName];
    size_t have = 0;
    while (have < sizeof name) {
        const ssize_t n = ::read(fd, name + have, sizeof name - have);
        if (n > 0)
            have += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    ::close(fd);
    // The size includes the terminating zero: with a size of 4, "hello" is cut to "hel" and 3 is
    // returned. The size of 0 refused above would wrap around here.
    const size_t copied = std::min(have, size - 1);
    std::memcpy(buffer, name, copied);
    buffer[copied] = '\0';
    // An empty file, or a buffer with room for the terminator only, counts as a failure too.
    if (copied == 0)
        fail(EINVAL);
    return copied;
}

void TLinuxDesktop::GlobalDeleteAtom(TAtom atom)
{
    // An atom below the range is refused before any file is touched, so errno is read only after a
    // failed unlinkat.
    if (atom < kFirstAtom || ::unlinkat(FFolderFd, atomFileName(atom).c_str(), 0) != 0)
        fail(atom < kFirstAtom ? EINVAL : errno);
}

std::unique_ptr<IDesktopWindow> TLinuxDesktop::RegisterWindow(const std::string& className, TWindowProc proc)
{
    // The window duplicates the folder's descriptor for itself, so it can outlive this object. Its
    // constructor raises an error when the class name is empty or too long or the socket cannot be
    // set up.
    return std::make_unique<TLinuxDesktopWindow>(FFolder, FFolderFd, className, std::move(proc));
}
