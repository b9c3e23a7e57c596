/*
 * Keeps the items in shared chunks, with FStarts giving the position of each chunk's first item.
 * Reads find their chunk through Locate; changes go through Writable, which copies a shared chunk
 * first. FChunks, FStarts and FCount must change together, and no chunk may stay empty, since both
 * the search and the iterator rely on that. FCurrentIndex is left alone by the methods here, so
 * whoever moves items must adjust it.
 */
#include "TodoList.h"

#include <algorithm>
#include <stdexcept>

namespace {
// Small enough that copying a chunk a list shares is quick, large enough that a list of a
// million items has only a few thousand of them.
constexpr size_t kChunkSize = 512;
} // namespace

std::pair<size_t, size_t> TTodoList::Locate(int32_t p) const
{
    if (p < 0 || p >= FCount)
        throw std::out_of_range("TTodoList: no item at this position");
    // The first start beyond p belongs to the next chunk. With starts 0, 512 and 900, position 600
    // gives chunk 1, offset 88.
    const auto after = std::upper_bound(FStarts.begin(), FStarts.end(), p);
    const size_t chunk = static_cast<size_t>(after - FStarts.begin()) - 1;
    return { chunk, static_cast<size_t>(p - FStarts[chunk]) };
}

TTodoList::TChunk& TTodoList::Writable(size_t chunk)
{
    // Only this list makes copies of itself, so a count of one cannot grow behind its back.
    std::shared_ptr<TChunk>& shared = FChunks[chunk];
    if (shared.use_count() != 1) {
        auto own = std::make_shared<TChunk>();
        own->reserve(kChunkSize);
        own->assign(shared->begin(), shared->end());
        shared = std::move(own);
    }
    return *shared;
}

void TTodoList::RenumberFrom(size_t chunk)
{
    for (size_t c = chunk; c < FChunks.size(); ++c)
        FStarts[c] = c == 0 ? 0 : FStarts[c - 1] + static_cast<int32_t>(FChunks[c - 1]->size());
}

// Fetch the reference again after copying the list: writing through an old one would change the
// chunk the copy shares.
TTodoItem& TTodoList::Item(int32_t p)
{
    const auto [chunk, offset] = Locate(p);
    return Writable(chunk)[offset];
}

const TTodoItem& TTodoList::Item(int32_t p) const
{
    const auto [chunk, offset] = Locate(p);
    return (*FChunks[chunk])[offset];
}

TTodoList::TItems TTodoList::Items() const
{
    // The iterators point into FChunks, so they must not be used after chunks are added or
    // removed. The end is the chunk count with offset 0, just where stepping off the last item
    // leads.
    return { TIterator(FChunks.data(), 0), TIterator(FChunks.data(), FChunks.size()), FCount };
}

void TTodoList::Append(TTodoItem item)
{
    if (FChunks.empty() || FChunks.back()->size() >= kChunkSize) {
        auto chunk = std::make_shared<TChunk>();
        chunk->reserve(kChunkSize);
        FChunks.push_back(std::move(chunk));
        FStarts.push_back(FCount);
    }
    Writable(FChunks.size() - 1).push_back(std::move(item));
    ++FCount;
}

void TTodoList::Insert(int32_t p, TTodoItem item)
{
    // The end is no position Locate accepts, so it is handled first.
    if (p == FCount) {
        Append(std::move(item));
        return;
    }
    const auto [chunk, offset] = Locate(p);
    TChunk& items = Writable(chunk);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(item));
    ++FCount;
    // A chunk may grow to 1024 items; at 1025 it splits into 512 and 513, which keeps later
    // inserts from shifting ever more.
    if (items.size() > 2 * kChunkSize) {
        auto back = std::make_shared<TChunk>(
            std::make_move_iterator(items.begin() + kChunkSize), std::make_move_iterator(items.end()));
        items.erase(items.begin() + kChunkSize, items.end());
        FChunks.insert(FChunks.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(back));
        // The 0 only holds the place until the renumbering below.
        FStarts.insert(FStarts.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, 0);
    }
    RenumberFrom(chunk + 1);
}

void TTodoList::RemoveAt(int32_t p)
{
    const auto [chunk, offset] = Locate(p);
    TChunk& items = Writable(chunk);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(offset));
    --FCount;
    if (items.empty()) {
        FChunks.erase(FChunks.begin() + static_cast<std::ptrdiff_t>(chunk));
        FStarts.erase(FStarts.begin() + static_cast<std::ptrdiff_t>(chunk));
    }
    // After an erased chunk this index names the one that followed it, whose start must be set
    // too.
    RenumberFrom(chunk);
}

int32_t TTodoList::IndexOfID(int32_t id) const
{
    int32_t p = 0;
    for (const TTodoItem& item : Items()) {
        if (item.ID == id)
            return p;
        ++p;
    }
    return -1;
}

TTodoItem& TTodoList::CreateItem(std::string subject, std::string description)
{
    Append(TTodoItem(std::move(subject), std::move(description)));
    // Append has just made the last chunk this list's own, so it can be written directly.
    TTodoItem& item = FChunks.back()->back();
    item.ID = FNextID++;
    return item;
}

void TTodoList::Reserve(int32_t count)
{
    // Room is made for chunk pointers, not items: 1000 more items ask for 2 more chunks.
    FChunks.reserve(FChunks.size() + static_cast<size_t>(count) / kChunkSize + 1);
    FStarts.reserve(FChunks.capacity());
}

void TTodoList::Move(int32_t from, int32_t to)
{
    if (from == to)
        return;
    TTodoItem item = Item(from);
    RemoveAt(from);
    // The target counts in the list without the item: moving 0 to 2 in a, b, c, d gives b, c, a,
    // d.
    Insert(to, std::move(item));
}
