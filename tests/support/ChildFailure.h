#pragma once

#include "Errors.h"

#include <grp.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// What a call that ran in a child process raised.
struct ChildFailure {
    bool Raised = false;
    int Code = 0; // EInOutError's code; -1 for any other exception
    std::string Message;
    bool ExitedNormally = false;
};

// Runs body in a forked child, so that lowered limits or a changed user stay out of the test
// process, and reports what it raised.
template <typename Body> ChildFailure FailureInChild(Body body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(channel[0]);
        std::string report;
        try {
            body();
        } catch (const EInOutError& e) {
            report = std::to_string(e.ErrorCode) + "|" + e.what();
        } catch (const std::exception& e) {
            report = "-1|" + std::string(e.what());
        }
        const ssize_t written = ::write(channel[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(count));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildFailure failure;
    failure.ExitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const size_t bar = report.find('|');
    if (bar != std::string::npos) {
        failure.Raised = true;
        failure.Code = std::stoi(report.substr(0, bar));
        failure.Message = report.substr(bar + 1);
    }
    return failure;
}

// In a child running as root: become nobody, whom permission bits do stop.
inline void DropRoot()
{
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        throw std::runtime_error("cannot become nobody");
}
