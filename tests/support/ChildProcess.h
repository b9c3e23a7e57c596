#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A program started by a test with exactly the environment and working folder given, its output
// going to a log file. Killed and reaped at the end if it is still running.
class TChildProcess {
public:
    TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& environment, const std::string& workingFolder,
        const std::string& logFile)
    {
        std::vector<std::string> argv { program };
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envp;
        for (const auto& [name, value] : environment)
            envp.push_back(name + "=" + value);
        std::vector<char*> argvPointers, envpPointers;
        for (auto& a : argv)
            argvPointers.push_back(a.data());
        argvPointers.push_back(nullptr);
        for (auto& e : envp)
            envpPointers.push_back(e.data());
        envpPointers.push_back(nullptr);

        FPid = ::fork();
        if (FPid < 0)
            throw std::runtime_error("fork failed");
        if (FPid == 0) {
            const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            if (::chdir(workingFolder.c_str()) != 0)
                ::_exit(126);
            ::execve(program.c_str(), argvPointers.data(), envpPointers.data());
            ::_exit(127);
        }
    }
    ~TChildProcess()
    {
        if (!FStatus) {
            ::kill(FPid, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    void Signal(int signal) { ::kill(FPid, signal); }

    // True once it has ended; never waits.
    bool Ended()
    {
        if (!FStatus) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid)
                FStatus = status;
        }
        return FStatus.has_value();
    }

    // The exit code once it ends within the limit; a killed process gives 128 + the signal.
    std::optional<int> Wait(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!Ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!FStatus)
            return std::nullopt;
        return WIFEXITED(*FStatus) ? WEXITSTATUS(*FStatus) : 128 + WTERMSIG(*FStatus);
    }

private:
    pid_t FPid = -1;
    std::optional<int> FStatus;
};
