#pragma once

#include "LinuxDesktop.h"
#include "TempFolder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The real program, started offscreen as a user would start it, on a desktop of its own: HOME,
// the settings, the runtime folder and the working folder are fresh folders of one temporary
// folder, owned by the user it runs as, so nothing touches the real user's files or desktop.
class TProgramSandbox {
public:
    explicit TProgramSandbox(uid_t user = ::geteuid())
        : FUser(user)
    {
        ::chmod(FTemp.Path().c_str(), 0755);
        for (const std::string& folder : { Runtime(), Work(), FTemp / "home", FTemp / "config" }) {
            std::filesystem::create_directory(folder);
            ::chmod(folder.c_str(), folder == Runtime() ? 0700 : 0755);
            if (FUser != ::geteuid() && ::chown(folder.c_str(), FUser, FUser) != 0)
                throw std::runtime_error("cannot hand " + folder + " to the test user");
        }
        // Another user may not reach the build folder (a checkout under a private folder): it runs a
        // copy of the program from this open folder instead.
        if (FUser != ::geteuid()) {
            FProgram = FTemp / "listamo";
            std::filesystem::copy_file(LISTAMO_BINARY, FProgram);
            ::chmod(FProgram.c_str(), 0755);
        }
    }

    std::string Work() const { return FTemp / "work"; }
    std::string Runtime() const { return FTemp / "run"; }
    std::string Log() const { return FTemp / "log.txt"; }
    std::string Home() const { return FTemp / "home"; }
    // XDG_CONFIG_HOME: the settings are Config()/Quorvel/Listamo.conf.
    std::string Config() const { return FTemp / "config"; }
    uid_t User() const { return FUser; }
    // The desktop's folder as the program sees it: no display is set.
    std::string DesktopFolder() const { return TLinuxDesktop::FolderFor(Runtime(), FUser, ""); }

    // Starts the program with these arguments and these further environment variables
    // ("NAME=value"); its output goes to the log. Whatever still runs when the sandbox goes is killed.
    pid_t Start(
        const std::vector<std::string>& arguments = {}, const std::vector<std::string>& environment = {})
    {
        std::vector<std::string> argv { FProgram };
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envp { "PATH=/usr/bin:/bin", "HOME=" + FTemp / "home",
            "XDG_CONFIG_HOME=" + FTemp / "config", "XDG_RUNTIME_DIR=" + Runtime(),
            "QT_QPA_PLATFORM=offscreen" };
        // Sanitizer builds report through these; a leak of the toolkit's at exit is not ours.
        for (const char* name : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" })
            if (const char* value = std::getenv(name))
                envp.push_back(std::string(name) + "=" + value);
        envp.insert(envp.end(), environment.begin(), environment.end());
        std::vector<char*> args, env;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (auto& e : envp)
            env.push_back(e.data());
        env.push_back(nullptr);
        const std::string log = Log();
        const std::string work = Work();
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
            ::dup2(out, 1);
            ::dup2(out, 2);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            if (FUser != ::geteuid()
                && (::setgroups(0, nullptr) != 0 || ::setgid(FUser) != 0 || ::setuid(FUser) != 0))
                ::_exit(125);
            if (::chdir(work.c_str()) != 0)
                ::_exit(126);
            ::execve(args[0], args.data(), env.data());
            ::_exit(127);
        }
        FStarted.push_back(pid);
        return pid;
    }

    // True when a running copy's tray window answers the probe, asked as the program's user.
    bool Answers() const
    {
        if (FUser == ::geteuid())
            return ProbeReply(DesktopFolder()) == PROBE_REPLY;
        const std::string folder = DesktopFolder();
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(FUser) != 0 || ::setuid(FUser) != 0)
                ::_exit(2);
            ::_exit(ProbeReply(folder) == PROBE_REPLY ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Waits until the program's event loop answers, which it does only once the list is loaded.
    bool WaitUntilAnswering(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Ended(pid))
                return false;
            if (std::filesystem::exists(DesktopFolder()) && Answers())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static std::optional<int64_t> ProbeReply(const std::string& folder)
    {
        try {
            TLinuxDesktop desktop(folder);
            for (const TWindowHandle window : desktop.EnumWindows())
                if (desktop.GetClassName(window, 29) == kTrayClassName)
                    return desktop.SendMessage(window, { WM_TRAYPROBE, 0, 0 });
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }

    // The exit status once the process has ended; never waits.
    std::optional<int> Status(pid_t pid) const
    {
        auto found = FStatus.find(pid);
        if (found == FStatus.end()) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) != pid)
                return std::nullopt;
            found = FStatus.emplace(pid, status).first;
        }
        return found->second;
    }
    bool Ended(pid_t pid) const { return Status(pid).has_value(); }

    // Waits for the end within the limit; the exit code, or 128 + the signal that ended it.
    std::optional<int> Wait(pid_t pid, std::chrono::milliseconds limit) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!Ended(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto status = Status(pid);
        if (!status)
            return std::nullopt;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    }

    // Ends every program this sandbox started that still runs.
    ~TProgramSandbox()
    {
        for (const pid_t pid : FStarted)
            if (!Ended(pid)) {
                ::kill(pid, SIGKILL);
                Wait(pid, std::chrono::seconds(10));
            }
    }

private:
    TTempFolder FTemp { "listamo-program" };
    std::string FProgram = LISTAMO_BINARY;
    uid_t FUser;
    std::vector<pid_t> FStarted;
    mutable std::map<pid_t, int> FStatus;
};
