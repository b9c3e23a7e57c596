#pragma once

#include "GlobalKey.h"

#include <memory>

// The desktop-wide key taken the preferred way (the desktop's shortcut portal), else the other
// (an X11 key grab): at once where the preferred way refuses in Bind, later where it refuses
// after asking. OnRefused comes only when neither way took the key.
class TGlobalKeyChoice : public IGlobalKey {
public:
    TGlobalKeyChoice(std::unique_ptr<IGlobalKey> preferred, std::unique_ptr<IGlobalKey> fallback);
    TGlobalKeyChoice(const TGlobalKeyChoice&) = delete;
    TGlobalKeyChoice& operator=(const TGlobalKeyChoice&) = delete;

    bool Bind(const QKeySequence& key) override;

private:
    void fallBack();

    std::unique_ptr<IGlobalKey> FPreferred;
    std::unique_ptr<IGlobalKey> FFallback;
    QKeySequence FKey;
};
