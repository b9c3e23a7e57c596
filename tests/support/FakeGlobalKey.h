#pragma once

#include "GlobalKey.h"

#include <vector>

// A desktop-wide key that takes every key (or none) at once and remembers each Bind.
class TFakeGlobalKey : public IGlobalKey {
public:
    explicit TFakeGlobalKey(bool takes)
        : Takes(takes)
    {
    }

    bool Bind(const QKeySequence& key) override
    {
        Binds.push_back(key);
        return Takes && !key.isEmpty();
    }

    bool Takes;
    std::vector<QKeySequence> Binds;
};
