#pragma once

#include "atodoitem.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

// Every item of the run, of every day, in the order they joined (or the user arranged them).
//
// The items sit in chunks of a few hundred that copies of the list share until one of them
// changes a chunk, which it then copies for itself. Copying the list therefore costs next to
// nothing, whatever its size: a save can write a copy on another thread while the window goes on
// changing its own.
class TTodoList {
    using TChunk = std::vector<TTodoItem>;

public:
    // Reads the items in order.
    class TIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TTodoItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const TTodoItem*;
        using reference = const TTodoItem&;

        TIterator() = default;
        reference operator*() const { return (*FChunks[FChunk])[FOffset]; }
        pointer operator->() const { return &**this; }
        TIterator& operator++()
        {
            if (++FOffset == FChunks[FChunk]->size()) {
                ++FChunk;
                FOffset = 0;
            }
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const TIterator& other) const
        {
            return FChunk == other.FChunk && FOffset == other.FOffset;
        }

    private:
        friend class TTodoList;
        TIterator(const std::shared_ptr<TChunk>* chunks, size_t chunk)
            : FChunks(chunks)
            , FChunk(chunk)
        {
        }
        const std::shared_ptr<TChunk>* FChunks = nullptr;
        size_t FChunk = 0;
        size_t FOffset = 0;
    };

    struct TItems {
        TIterator First;
        TIterator Last;
        int32_t Count = 0;
        TIterator begin() const { return First; }
        TIterator end() const { return Last; }
        size_t size() const { return static_cast<size_t>(Count); }
        bool empty() const { return Count == 0; }
    };

    // Puts the item at the end; its position is the former count.
    void Append(TTodoItem item);
    // Puts the item at position p; the ones from p on move one place back.
    void Insert(int32_t p, TTodoItem item);
    // Takes the item at position p out; the ones behind it move one place forward.
    void RemoveAt(int32_t p);
    // Position of the first item with this ID, or -1.
    int32_t IndexOfID(int32_t id) const;

    int32_t Count() const { return FCount; }
    TTodoItem& Item(int32_t p);
    const TTodoItem& Item(int32_t p) const;
    TItems Items() const;

    // The creation steps both creators follow: construct, append, take the next ID.
    // The caller sets the further fields; the ID counter has already moved on, so an
    // ID is never handed out twice.
    TTodoItem& CreateItem(std::string subject, std::string description);

    // True when both lists hold the very same items: copies of one list that neither changed
    // since (false says nothing: the items may still be equal).
    bool SharesItemsWith(const TTodoList& other) const
    {
        return FCount == other.FCount && FChunks == other.FChunks;
    }

    // Makes room for count more items, so that appending them moves nothing.
    void Reserve(int32_t count);

    // Moves the item at position from to position to (the others keep their order).
    void Move(int32_t from, int32_t to);

    int32_t FNextID = 0;
    int32_t FCurrentIndex = -1;

private:
    // The chunk that holds position p (p < FCount) and the position's place in it.
    std::pair<size_t, size_t> Locate(int32_t p) const;
    // The chunk, copied first when another list shares it.
    TChunk& Writable(size_t chunk);
    void RenumberFrom(size_t chunk);

    std::vector<std::shared_ptr<TChunk>> FChunks;
    std::vector<int32_t> FStarts; // the position of each chunk's first item
    int32_t FCount = 0;
};
