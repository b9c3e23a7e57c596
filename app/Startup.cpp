/*
 * Finds a copy of the program already running and passes this start on to it. A search probes the
 * desktop's windows and keeps the first that fits; the wait repeats it at short intervals. The
 * hand-off needs that window, and the joined command line and the tokens set beforehand: it sends
 * the tokens, posts the show request and last sends the command line. Texts travel as atoms,
 * deleted once their message has been sent.
 */
#include "Startup.h"

#include "OSError.h"

#include <exception>
#include <thread>

namespace {

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    // The arguments "buy" and "milk " first make " buy milk ", which is returned as "buy milk".
    std::string text;
    for (const std::string& argument : arguments)
        text += " " + argument;
    // Unsigned, since a byte of UTF-8 text such as 0xC3 would be -61 as a signed char and be
    // trimmed as a blank.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool SameClassName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

TStartup::TStartup(IDesktop& desktop, std::vector<std::string> arguments)
    : FDesktop(desktop)
    , FArguments(std::move(arguments))
{
}

void TStartup::FindRunningInstance()
{
    FFoundWindow = 0;
    for (const TWindowHandle window : FDesktop.EnumWindows()) {
        const std::string className = FDesktop.GetClassName(window, kClassNameChars);
        // Every window visited gets the probe, whatever its class.
        const auto reply = FDesktop.SendMessage(window, { WM_TRAYPROBE, 0, 0 });
        if (SameClassName(className, kTrayClassName) && reply == PROBE_REPLY) {
            FFoundWindow = window;
            return;
        }
    }
}

void TStartup::JoinCommandLine()
{
    FCommandLine = ::JoinCommandLine(FArguments);
}

void TStartup::WaitForRunningInstance(const std::function<bool()>& lockTaken, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (FFoundWindow == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Asked before the search: once the lock is taken the window stays 0, and the caller goes
        // on as the only copy.
        if (lockTaken())
            return;
        FindRunningInstance();
    }
}

void TStartup::SetActivationTokens(std::string wayland, std::string startupId)
{
    FWaylandToken = std::move(wayland);
    FStartupId = std::move(startupId);
}

void TStartup::passToken(const std::string& token, TActivationTokenKind kind)
{
    if (token.empty())
        return;
    // Without the token the copy just cannot take the focus: nothing to report.
    const TAtom atom = FDesktop.GlobalAddAtom(token);
    if (atom == 0)
        return;
    // The receiver has to read the name while it handles the message; the atom is deleted right
    // after.
    FDesktop.SendMessage(FFoundWindow, { WM_TRAYTOKEN, atom, static_cast<int64_t>(kind) });
    FDesktop.GlobalDeleteAtom(atom);
}

void TStartup::HandOff()
{
    // Sent, so the tokens are there before the show request is handled.
    passToken(FWaylandToken, TActivationTokenKind::Wayland);
    passToken(FStartupId, TActivationTokenKind::StartupId);
    FDesktop.PostMessage(FFoundWindow, { WM_TRAYSHOW, 0, 0 });
    if (ParamCount() == 0)
        return;
    FHandOffAtom = FDesktop.GlobalAddAtom(FCommandLine);
    // The show request is already posted, so the running copy's window can still come up when this
    // throws.
    if (FHandOffAtom == 0)
        RaiseOSError(FDesktop.LastError());
    FDesktop.SendMessage(FFoundWindow, { WM_TRAYCMDLINE, FHandOffAtom, 0 });
    FDesktop.GlobalDeleteAtom(FHandOffAtom);
}

int TStartup::RunHandOff(const std::function<void(const std::string&)>& showError)
{
    try {
        HandOff();
        return 0;
    } catch (const std::exception& e) {
        showError(e.what());
    }
    return 1;
}
