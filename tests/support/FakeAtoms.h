/*
 * Keeps atoms in an in-memory map that tests can change directly through Add and Remove, which the
 * IDesktop atom calls also use, while the window calls return empty or failed results.
 */
#pragma once

#include "Desktop.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

// The desktop's global atom table and nothing else of the desktop.
class FakeAtoms : public IDesktop {
public:
    TAtom Add(const std::string& name)
    {
        // Increments first, so the first atom is 0xC001; adding the same name twice gives two
        // separate atoms.
        FNames[++FLast] = name;
        return FLast;
    }
    void Remove(TAtom atom) { FNames.erase(atom); }

    std::vector<TWindowHandle> EnumWindows() override { return {}; }
    std::string GetClassName(TWindowHandle, size_t) override { return {}; }
    std::optional<int64_t> SendMessage(TWindowHandle, const TMessage&) override { return std::nullopt; }
    bool PostMessage(TWindowHandle, const TMessage&) override { return false; }

    TAtom GlobalAddAtom(const std::string& name) override { return Add(name); }
    size_t GlobalGetAtomName(TAtom atom, char* buffer, size_t size) override
    {
        const auto found = FNames.find(atom);
        // Size 0 must stop here, or size - 1 below would wrap around.
        if (found == FNames.end() || size == 0) {
            FLastError = NotFound;
            return 0;
        }
        // Leaves room for the terminator: a 10-character name with size 4 is cut to 3.
        const size_t copied = std::min(found->second.size(), size - 1);
        std::memcpy(buffer, found->second.data(), copied);
        buffer[copied] = '\0';
        return copied;
    }
    void GlobalDeleteAtom(TAtom atom) override { Remove(atom); }
    int LastError() const override { return FLastError; }

    std::unique_ptr<IDesktopWindow> RegisterWindow(const std::string&, TWindowProc) override
    {
        return nullptr;
    }

    // The error a failed look-up leaves behind.
    int NotFound = 2;

private:
    std::map<TAtom, std::string> FNames;
    TAtom FLast = 0xC000;
    // A later successful look-up does not reset this, so it means something only after a 0 return.
    int FLastError = 0;
};
