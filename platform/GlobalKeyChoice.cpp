/*
 * Passes key presses from both ways to one handler and moves the key to the fallback when the
 * preferred way refuses it, at once or later.
 */
#include "GlobalKeyChoice.h"

TGlobalKeyChoice::TGlobalKeyChoice(
    std::unique_ptr<IGlobalKey> preferred, std::unique_ptr<IGlobalKey> fallback)
    : FPreferred(std::move(preferred))
    , FFallback(std::move(fallback))
{
    const auto pressed = [this] {
        if (OnPressed)
            OnPressed();
    };
    FPreferred->OnPressed = pressed;
    FFallback->OnPressed = pressed;
    FPreferred->OnRefused = [this] { fallBack(); };
    FFallback->OnRefused = [this] {
        if (OnRefused)
            OnRefused();
    };
}

bool TGlobalKeyChoice::Bind(const QKeySequence& key)
{
    // Kept for a refusal that arrives after this call has returned; with an empty key fallBack
    // then does nothing.
    FKey = key;
    // The key taken before the other way goes with it.
    FFallback->Bind(QKeySequence());
    if (FPreferred->Bind(key))
        return true;
    return !key.isEmpty() && FFallback->Bind(key);
}

void TGlobalKeyChoice::fallBack()
{
    if (!FKey.isEmpty() && !FFallback->Bind(FKey) && OnRefused)
        OnRefused();
}
