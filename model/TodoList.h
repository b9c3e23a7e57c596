#pragma once

#include "atodoitem.h"

#include <cstdint>
#include <vector>

// Every item of the run, of every day, in the order they joined (or the user arranged them).
class TTodoList {
public:
    // Puts the item at the end; its position is the former count.
    void Append(TTodoItem item);
    // Takes the item at position p out; the ones behind it move one place forward.
    void RemoveAt(int32_t p);
    // Position of the first item with this ID, or -1.
    int32_t IndexOfID(int32_t id) const;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TTodoItem& Item(int32_t p) { return FItems.at(static_cast<size_t>(p)); }
    const TTodoItem& Item(int32_t p) const { return FItems.at(static_cast<size_t>(p)); }
    const std::vector<TTodoItem>& Items() const { return FItems; }

    // The creation steps both creators follow: construct, append, take the next ID.
    // The caller sets the further fields; the ID counter has already moved on, so an
    // ID is never handed out twice.
    TTodoItem& CreateItem(std::string subject, std::string description);

    // Makes room for count more items, so that appending them moves nothing.
    void Reserve(int32_t count) { FItems.reserve(FItems.size() + static_cast<size_t>(count)); }

    // Moves the item at position from to position to (the others keep their order).
    void Move(int32_t from, int32_t to);

    int32_t FNextID = 0;
    int32_t FCurrentIndex = -1;

private:
    std::vector<TTodoItem> FItems;
};
