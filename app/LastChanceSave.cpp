#include "LastChanceSave.h"

#include <cstdlib>
#include <utility>

namespace {
std::function<void()>& Armed()
{
    // Never destroyed: exit handlers run while other statics are being destroyed.
    static auto* armed = new std::function<void()>();
    return *armed;
}
} // namespace

TLastChanceSave::TLastChanceSave(std::function<void()> save)
{
    static const bool registered = std::atexit(RunArmed) == 0;
    (void)registered;
    Armed() = std::move(save);
}

TLastChanceSave::~TLastChanceSave()
{
    Armed() = nullptr;
}

void TLastChanceSave::RunArmed()
{
    // Taken out first: whatever happens inside, it runs once.
    const std::function<void()> save = std::exchange(Armed(), nullptr);
    if (save)
        save();
}
