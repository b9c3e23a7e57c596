#pragma once

#include "Desktop.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The program's arguments as one text: each one preceded by a space, then every blank and
// control character (code 32 or below) trimmed off both ends.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Equal when only the case of the ASCII letters differs; no other character folds.
bool SameClassName(const std::string& a, const std::string& b);

// The first steps of every start: look for a copy already running on this desktop by its tray
// window and, when there is one, hand the start over to it.
class TStartup {
public:
    // GetClassName reads into 30 places: 29 characters and the terminating zero.
    static constexpr size_t kClassNameChars = 29;

    TStartup(IDesktop& desktop, std::vector<std::string> arguments);

    // Probes every window in the desktop's order until one of class "TfrmTray" replies 3216.
    void FindRunningInstance();
    void JoinCommandLine();
    // Looks again until a window answers, `lockTaken` tells that the copy holding the desktop's
    // lock is gone, or the wait is over: the copy that holds the lock may still be starting.
    void WaitForRunningInstance(const std::function<bool()>& lockTaken, std::chrono::milliseconds wait);
    // The tokens a launcher gave this start (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID); each
    // goes to the running copy before the show request. Empty ones are not sent.
    void SetActivationTokens(std::string wayland, std::string startupId);
    // Shows the running copy's to-do window and, with arguments, passes the command line on.
    // Raises EOSError when the command line cannot become an atom.
    void HandOff();
    // HandOff with the exit code it ends the process with: 0, or 1 once the error was shown.
    int RunHandOff(const std::function<void(const std::string&)>& showError);

    TWindowHandle FoundWindow() const { return FFoundWindow; }
    const std::string& CommandLine() const { return FCommandLine; }
    int ParamCount() const { return static_cast<int>(FArguments.size()); }

private:
    void passToken(const std::string& token, TActivationTokenKind kind);

    IDesktop& FDesktop;
    std::vector<std::string> FArguments;
    TWindowHandle FFoundWindow = 0;
    std::string FCommandLine;
    TAtom FHandOffAtom = 0;
    std::string FWaylandToken;
    std::string FStartupId;
};
