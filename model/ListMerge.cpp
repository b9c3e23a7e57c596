#include "ListMerge.h"

#include "DateTimeParts.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

using TItems = std::vector<TTodoItem>;

constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t HashBytes(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * kFnvPrime;
    return hash;
}

uint64_t HashText(uint64_t hash, const std::string& text)
{
    const uint64_t part = std::hash<std::string_view>()(text);
    return HashBytes(hash, &part, sizeof part);
}

// The day as a whole number, so that equal days hash alike however the time of day differs.
int64_t DayOf(const TTodoItem& item)
{
    return static_cast<int64_t>(DateOf(item.StartDate));
}

uint64_t RecordHash(const TTodoItem& item)
{
    uint64_t hash = HashText(HashText(kFnvBasis, item.Subject), item.Description);
    const unsigned char completed = item.Completed ? 1 : 0;
    hash = HashBytes(hash, &completed, 1);
    const int64_t day = DayOf(item);
    return HashBytes(hash, &day, sizeof day);
}

// The fixed content order that decides between competing insertions and between the two
// versions of a conflict, so that the result never depends on which side is ours.
int CompareRecords(const TTodoItem& a, const TTodoItem& b)
{
    if (const int c = a.Subject.compare(b.Subject))
        return c < 0 ? -1 : 1;
    if (const int c = a.Description.compare(b.Description))
        return c < 0 ? -1 : 1;
    if (a.Completed != b.Completed)
        return a.Completed ? 1 : -1;
    const int64_t da = DayOf(a), db = DayOf(b);
    return da < db ? -1 : da > db ? 1 : 0;
}

int CompareLists(const TItems& a, const TItems& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (const int c = CompareRecords(a[i], b[i]))
            return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct TSequence {
    const TItems& Items;
    std::vector<uint64_t> Hashes;
    explicit TSequence(const TItems& items)
        : Items(items)
    {
        Hashes.reserve(items.size());
        for (const TTodoItem& item : items)
            Hashes.push_back(RecordHash(item));
    }
    int32_t Size() const { return static_cast<int32_t>(Items.size()); }
};

bool Equal(const TSequence& a, int32_t i, const TSequence& b, int32_t j)
{
    return a.Hashes[static_cast<size_t>(i)] == b.Hashes[static_cast<size_t>(j)]
        && SameRecord(a.Items[static_cast<size_t>(i)], b.Items[static_cast<size_t>(j)]);
}

// Past this many differences, or this much work, the middle of a diff is left unmatched and
// merged as one changed region, paired by content: never quadratic on a big list.
constexpr int32_t kMaxEditDistance = 2000;
constexpr int64_t kMaxDiffWork = 40'000'000;

// Myers' greedy O(ND) diff of a[a0, a1) against b[b0, b1); sets match[i] = j for each pair of
// a common subsequence of greatest length. False when the bounds are passed (nothing set).
bool MyersMatch(const TSequence& a, int32_t a0, int32_t a1, const TSequence& b, int32_t b0, int32_t b1,
    std::vector<int32_t>& match)
{
    const int32_t n = a1 - a0, m = b1 - b0;
    const int32_t maxD = std::min<int64_t>(kMaxEditDistance, static_cast<int64_t>(n) + m);
    const int32_t offset = maxD + 1;
    std::vector<int32_t> v(static_cast<size_t>(2 * maxD + 3), 0);
    // The furthest reaching x of every diagonal after each step, for the way back.
    std::vector<std::vector<int32_t>> trace;
    int64_t work = 0;
    int32_t found = -1;
    for (int32_t d = 0; d <= maxD && found < 0; ++d) {
        for (int32_t k = -d; k <= d; k += 2) {
            int32_t x;
            if (k == -d
                || (k != d
                    && v[static_cast<size_t>(offset + k - 1)] < v[static_cast<size_t>(offset + k + 1)]))
                x = v[static_cast<size_t>(offset + k + 1)];
            else
                x = v[static_cast<size_t>(offset + k - 1)] + 1;
            int32_t y = x - k;
            const int32_t from = x;
            while (x < n && y < m && Equal(a, a0 + x, b, b0 + y)) {
                ++x;
                ++y;
            }
            work += 1 + (x - from);
            v[static_cast<size_t>(offset + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        if (work > kMaxDiffWork)
            return false;
    }
    if (found < 0)
        return false;
    int32_t x = n, y = m;
    for (int32_t d = found; d > 0; --d) {
        const std::vector<int32_t>& prev = trace[static_cast<size_t>(d - 1)];
        const auto at = [&](int32_t k) { return prev[static_cast<size_t>(k + d - 1)]; };
        const int32_t k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int32_t prevK = down ? k + 1 : k - 1;
        const int32_t prevX = at(prevK);
        const int32_t prevY = prevX - prevK;
        const int32_t startX = down ? prevX : prevX + 1;
        if (prevX < 0 || prevY < 0 || prevX > x || prevY > y) {
            // Never on a shortest path; should it come, nothing is matched rather than wrongly.
            std::fill(match.begin() + a0, match.begin() + a1, -1);
            return false;
        }
        while (x > startX) {
            --x;
            --y;
            match[static_cast<size_t>(a0 + x)] = b0 + y;
        }
        x = prevX;
        y = prevY;
    }
    while (x > 0) {
        --x;
        --y;
        match[static_cast<size_t>(a0 + x)] = b0 + y;
    }
    return true;
}

// For each item of a, the position of its match in b (a common subsequence), or -1.
std::vector<int32_t> Match(const TSequence& a, const TSequence& b)
{
    std::vector<int32_t> match(a.Items.size(), -1);
    int32_t a0 = 0, b0 = 0, a1 = a.Size(), b1 = b.Size();
    while (a0 < a1 && b0 < b1 && Equal(a, a0, b, b0)) {
        match[static_cast<size_t>(a0)] = b0;
        ++a0;
        ++b0;
    }
    while (a0 < a1 && b0 < b1 && Equal(a, a1 - 1, b, b1 - 1)) {
        --a1;
        --b1;
        match[static_cast<size_t>(a1)] = b1;
    }
    if (a0 < a1 && b0 < b1)
        MyersMatch(a, a0, a1, b, b0, b1, match);
    return match;
}

// For each item of base, the position of the side's item that continues it unchanged, from the
// side's known lineage: of those, the longest run whose base positions rise (an item moved by
// the user is the rest), so that the matches are a common subsequence as a diff's are.
std::vector<int32_t> MatchByLineage(const TSequence& base, const TSequence& side, const TLineage& lineage)
{
    std::vector<int32_t> match(base.Items.size(), -1);
    std::vector<int32_t> kept; // side positions of unchanged items
    for (int32_t s = 0; s < side.Size(); ++s) {
        const int32_t b = lineage[static_cast<size_t>(s)];
        if (b >= 0 && Equal(base, b, side, s))
            kept.push_back(s);
    }
    const auto baseOf = [&](int32_t k) { return lineage[static_cast<size_t>(kept[static_cast<size_t>(k)])]; };
    // Longest increasing subsequence by patience: tails[n] ends the best run of length n + 1.
    std::vector<int32_t> tails, before(kept.size(), -1);
    for (int32_t k = 0; k < static_cast<int32_t>(kept.size()); ++k) {
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), baseOf(k), [&](int32_t t, int32_t b) { return baseOf(t) < b; });
        before[static_cast<size_t>(k)] = at == tails.begin() ? -1 : *(at - 1);
        if (at == tails.end())
            tails.push_back(k);
        else
            *at = k;
    }
    for (int32_t k = tails.empty() ? -1 : tails.back(); k >= 0; k = before[static_cast<size_t>(k)])
        match[static_cast<size_t>(baseOf(k))] = kept[static_cast<size_t>(k)];
    return match;
}

// Of two equal base items (two new items of the same text, say) a side known only by its content
// kept one and changed the other, and which is which only the diff's alignment says. Where that
// has both sides change the same one while the side whose lineage is known kept the other, the
// content side is taken to have changed the other: each side changed its own (each desktop
// renamed the item it added), rather than a conflict over one and the other left as it was.
void AlignEqualItems(const TSequence& base, const std::vector<int32_t>& known, std::vector<int32_t>& content)
{
    constexpr int32_t kNear = 8; // equal items look for each other this far apart
    for (int32_t b = 0; b < base.Size(); ++b) {
        if (content[static_cast<size_t>(b)] >= 0 || known[static_cast<size_t>(b)] >= 0)
            continue;
        for (const int32_t step : { 1, -1 }) {
            bool moved = false;
            for (int32_t other = b + step; other >= 0 && other < base.Size() && std::abs(other - b) <= kNear;
                 other += step) {
                if (content[static_cast<size_t>(other)] < 0)
                    continue;
                // The first item the content side kept: beyond it, the order would not hold.
                if (known[static_cast<size_t>(other)] >= 0 && Equal(base, b, base, other)) {
                    content[static_cast<size_t>(b)] = content[static_cast<size_t>(other)];
                    content[static_cast<size_t>(other)] = -1;
                    moved = true;
                }
                break;
            }
            if (moved)
                break;
        }
    }
}

// A lineage fits when it names each base item at most once.
bool Fits(const TLineage& lineage, size_t baseCount, size_t sideCount)
{
    if (lineage.size() != sideCount)
        return false;
    std::vector<bool> named(baseCount, false);
    for (const int32_t b : lineage) {
        if (b < -1 || b >= static_cast<int64_t>(baseCount))
            return false;
        if (b >= 0 && named[static_cast<size_t>(b)])
            return false;
        if (b >= 0)
            named[static_cast<size_t>(b)] = true;
    }
    return true;
}

// A stretch of base where at least one side differs, with the matching stretches of the sides.
struct TRegion {
    int32_t B0, B1, X0, X1, Y0, Y1;
};

enum class TPairKind : uint8_t {
    None,
    Local, // in the same place (matched, or edited in the region)
    Moved, // an equal item somewhere else on that side
};

// How one side's items relate to base's.
struct TPairing {
    std::vector<int32_t> OfBase; // base index -> side index, or -1
    std::vector<TPairKind> Kind; // per base index
    std::vector<int32_t> OfSide; // side index -> base index, or -1

    TPairing(size_t baseCount, size_t sideCount)
        : OfBase(baseCount, -1)
        , Kind(baseCount, TPairKind::None)
        , OfSide(sideCount, -1)
    {
    }
    void Pair(int32_t b, int32_t s, TPairKind kind)
    {
        OfBase[static_cast<size_t>(b)] = s;
        Kind[static_cast<size_t>(b)] = kind;
        OfSide[static_cast<size_t>(s)] = b;
    }
    void Unpair(int32_t b)
    {
        const int32_t s = OfBase[static_cast<size_t>(b)];
        if (s >= 0)
            OfSide[static_cast<size_t>(s)] = -1;
        OfBase[static_cast<size_t>(b)] = -1;
        Kind[static_cast<size_t>(b)] = TPairKind::None;
    }
};

bool SameRange(const TSequence& a, int32_t a0, int32_t a1, const TSequence& b, int32_t b0, int32_t b1)
{
    if (a1 - a0 != b1 - b0)
        return false;
    for (int32_t i = 0; i < a1 - a0; ++i)
        if (!Equal(a, a0 + i, b, b0 + i))
            return false;
    return true;
}

// How alike an edited item is to the item it may have been: twice the number of fields it kept,
// one more when the subject is one of them (of two items that kept as many fields of it, the one
// that kept its name is the item), or 0 when that is too few. An edit keeps at least two of the
// four fields, one of them its subject or a description with text: items of one day with no
// description share the tick, the day and the empty description, and are as likely different
// items (taking a deleted item for a new one would put a change made to it elsewhere on the
// new one, and the deleted one's text would be gone).
int Likeness(const TTodoItem& a, const TTodoItem& b)
{
    const bool subject = a.Subject == b.Subject;
    const bool description = a.Description == b.Description;
    const int fields = subject + description + (a.Completed == b.Completed) + (DayOf(a) == DayOf(b));
    if (fields >= 2 && (subject || (description && !a.Description.empty())))
        return fields * 2 + subject;
    return 0;
}

// Beyond this many candidate pairs a region's edited items are looked for by equal subject or
// description only.
constexpr int64_t kMaxFullPairing = 1 << 18;
constexpr size_t kMaxBucketCandidates = 32;

// Pairs base items that the side has not kept with the side's items that are not base's, as
// edits. The most fields in common win; then the nearer position (counted from b0 and s0), then
// the earlier items.
void PairAlike(const TSequence& base, const TSequence& side, const std::vector<int32_t>& bases,
    const std::vector<int32_t>& sides, int32_t b0, int32_t s0, TPairKind kind, TPairing& pairing)
{
    if (bases.empty() || sides.empty())
        return;
    struct TCandidate {
        int Score;
        int32_t Distance, B, S;
    };
    std::vector<TCandidate> candidates;
    const auto consider = [&](int32_t b, int32_t s) {
        const int score = Likeness(base.Items[static_cast<size_t>(b)], side.Items[static_cast<size_t>(s)]);
        if (score > 0)
            candidates.push_back({ score, std::abs((b - b0) - (s - s0)), b, s });
    };
    if (static_cast<int64_t>(bases.size()) * static_cast<int64_t>(sides.size()) <= kMaxFullPairing) {
        for (int32_t b : bases)
            for (int32_t s : sides)
                consider(b, s);
    } else {
        std::unordered_map<std::string_view, std::vector<int32_t>> bySubject, byDescription;
        for (int32_t s : sides) {
            const TTodoItem& item = side.Items[static_cast<size_t>(s)];
            bySubject[item.Subject].push_back(s);
            if (!item.Description.empty())
                byDescription[item.Description].push_back(s);
        }
        for (int32_t b : bases) {
            const TTodoItem& item = base.Items[static_cast<size_t>(b)];
            std::vector<int32_t> seen;
            const auto look = [&](const auto& buckets, const std::string& key) {
                const auto found = buckets.find(key);
                if (found == buckets.end())
                    return;
                for (size_t i = 0; i < found->second.size() && i < kMaxBucketCandidates; ++i) {
                    const int32_t s = found->second[i];
                    if (std::find(seen.begin(), seen.end(), s) == seen.end()) {
                        seen.push_back(s);
                        consider(b, s);
                    }
                }
            };
            look(bySubject, item.Subject);
            if (!item.Description.empty())
                look(byDescription, item.Description);
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const TCandidate& p, const TCandidate& q) {
        return std::tie(q.Score, p.Distance, p.B, p.S) < std::tie(p.Score, q.Distance, q.B, q.S);
    });
    for (const TCandidate& c : candidates)
        if (pairing.OfBase[static_cast<size_t>(c.B)] < 0 && pairing.OfSide[static_cast<size_t>(c.S)] < 0)
            pairing.Pair(c.B, c.S, kind);
}

// The region's edited items, paired where they are.
void PairEdited(const TSequence& base, const TSequence& side, int32_t b0, int32_t b1, int32_t s0, int32_t s1,
    const std::vector<bool>* unknownToSide, TPairing& pairing)
{
    std::vector<int32_t> bases, sides;
    for (int32_t b = b0; b < b1; ++b)
        if (pairing.OfBase[static_cast<size_t>(b)] < 0)
            bases.push_back(b);
    for (int32_t s = s0; s < s1; ++s)
        if (pairing.OfSide[static_cast<size_t>(s)] < 0)
            sides.push_back(s);
    PairAlike(base, side, bases, sides, b0, s0, TPairKind::Local, pairing);
    // One base item replaced in its place by one item with the same tick and day: that item
    // edited, as a diff of lines takes a changed line (a rename with a new description keeps no
    // text to be known by). Were it another item, what is lost is only that the other side's
    // change to the replaced item is not kept as an item of its own; a text changed on both
    // sides is still kept twice.
    const auto loose = [](const std::vector<int32_t>& indexes, const std::vector<int32_t>& pairs) {
        int32_t found = -1;
        for (const int32_t i : indexes) {
            if (pairs[static_cast<size_t>(i)] >= 0)
                continue;
            if (found >= 0)
                return -2;
            found = i;
        }
        return found;
    };
    const int32_t b = loose(bases, pairing.OfBase), s = loose(sides, pairing.OfSide);
    // Not for an item the side never had: a writer that did not merge (an editor with the file
    // open since before it) puts its own new item where this one was.
    if (b >= 0 && s >= 0 && b - b0 == s - s0
        && !(unknownToSide && (*unknownToSide)[static_cast<size_t>(b)])) {
        const TTodoItem& was = base.Items[static_cast<size_t>(b)];
        const TTodoItem& is = side.Items[static_cast<size_t>(s)];
        if (was.Completed == is.Completed && DayOf(was) == DayOf(is))
            pairing.Pair(b, s, TPairKind::Local);
    }
}

// Items edited and moved to another stretch, paired across the regions once each region's own
// are.
void PairEditedElsewhere(const TSequence& base, const TSequence& side, const std::vector<TRegion>& regions,
    bool onX, TPairing& pairing)
{
    std::vector<int32_t> bases, sides;
    for (const TRegion& r : regions) {
        for (int32_t b = r.B0; b < r.B1; ++b)
            if (pairing.OfBase[static_cast<size_t>(b)] < 0)
                bases.push_back(b);
        for (int32_t s = onX ? r.X0 : r.Y0; s < (onX ? r.X1 : r.Y1); ++s)
            if (pairing.OfSide[static_cast<size_t>(s)] < 0)
                sides.push_back(s);
    }
    PairAlike(base, side, bases, sides, 0, 0, TPairKind::Moved, pairing);
}

// Pairs base items the side no longer has in place with equal items the side has elsewhere:
// the side moved them. Equal items pair in their order.
void PairMoved(const TSequence& base, const TSequence& side, const std::vector<TRegion>& regions, bool onX,
    TPairing& pairing)
{
    // Both sides' loose items by (hash, position), joined in one pass.
    std::vector<std::pair<uint64_t, int32_t>> bases, sides;
    for (const TRegion& r : regions) {
        for (int32_t b = r.B0; b < r.B1; ++b)
            if (pairing.OfBase[static_cast<size_t>(b)] < 0)
                bases.emplace_back(base.Hashes[static_cast<size_t>(b)], b);
        for (int32_t s = onX ? r.X0 : r.Y0; s < (onX ? r.X1 : r.Y1); ++s)
            if (pairing.OfSide[static_cast<size_t>(s)] < 0)
                sides.emplace_back(side.Hashes[static_cast<size_t>(s)], s);
    }
    if (bases.empty() || sides.empty())
        return;
    std::sort(bases.begin(), bases.end());
    std::sort(sides.begin(), sides.end());
    size_t i = 0, j = 0;
    while (i < bases.size() && j < sides.size()) {
        if (bases[i].first != sides[j].first) {
            (bases[i].first < sides[j].first ? i : j)++;
            continue;
        }
        const uint64_t hash = bases[i].first;
        size_t iEnd = i, jEnd = j;
        while (iEnd < bases.size() && bases[iEnd].first == hash)
            ++iEnd;
        while (jEnd < sides.size() && sides[jEnd].first == hash)
            ++jEnd;
        // Nearly always one record; a hash shared by unequal records pairs only the equal ones.
        for (size_t n = j; n < jEnd; ++n) {
            const int32_t s = sides[n].second;
            for (size_t m = i; m < iEnd; ++m) {
                const int32_t b = bases[m].second;
                if (pairing.OfBase[static_cast<size_t>(b)] < 0
                    && SameRecord(base.Items[static_cast<size_t>(b)], side.Items[static_cast<size_t>(s)])) {
                    pairing.Pair(b, s, TPairKind::Moved);
                    if (m == i)
                        ++i; // taken from the front: not looked at again
                    break;
                }
            }
        }
        i = iEnd;
        j = jEnd;
    }
}

class TMerger {
public:
    TMerger(const TItems& base, const TItems& x, const TItems& y, bool xIsOurs, const TLineage* lineageX,
        const TLineage* lineageY, const std::vector<bool>* newToTheirs)
        : FBase(base)
        , FX(x)
        , FY(y)
        , FXIsOurs(xIsOurs)
        , FLineageX(lineageX)
        , FLineageY(lineageY)
        , FFoldAdditions(lineageX == nullptr && lineageY == nullptr)
        , FNewToTheirs(newToTheirs)
        , FPairX(base.size(), x.size())
        , FPairY(base.size(), y.size())
    {
    }

    TMergeResult Run();

private:
    enum class TPlace : uint8_t { Base, X, Y };
    struct TElement {
        int32_t PosX = -1, PosY = -1; // where it sits on each side, -1 when not there
        int32_t Base = -1; // the base item it continues, or -1 for an addition
        int32_t Added = -1; // the added item's index on its side
        bool AddedOnX = false;
        bool Emitted = false;
    };

    void FindRegions(const std::vector<int32_t>& matchX, const std::vector<int32_t>& matchY);
    // Pairs the items of a side with known lineage that are not matched in place.
    void PairByLineage(const TLineage& lineage, bool onX, TPairing& pairing) const;
    TPlace PlaceOf(int32_t b) const;
    void EmitRegion(const TRegion& r);
    void EmitElement(const TElement& e);
    void EmitBase(int32_t b);
    void EmitAdded(const TElement& e);
    void Push(TTodoItem item, int32_t xIndex, int32_t yIndex, bool conflict);
    // The added item an element stands for, or nullptr for a base item (which may give none,
    // one or two records).
    const TTodoItem* AddedItem(const TElement& e) const;
    uint64_t AddedHash(const TElement& e) const;

    TSequence FBase, FX, FY;
    bool FXIsOurs;
    const TLineage* FLineageX;
    const TLineage* FLineageY;
    bool FFoldAdditions;
    const std::vector<bool>* FNewToTheirs;
    TPairing FPairX, FPairY;
    std::vector<TRegion> FRegions;
    TMergeResult FResult;
};

void TMerger::FindRegions(const std::vector<int32_t>& matchX, const std::vector<int32_t>& matchY)
{
    const int32_t nb = FBase.Size();
    int32_t i = 0, j = 0, k = 0;
    while (i < nb || j < FX.Size() || k < FY.Size()) {
        if (i < nb && matchX[static_cast<size_t>(i)] == j && matchY[static_cast<size_t>(i)] == k) {
            ++i;
            ++j;
            ++k;
            continue;
        }
        // The next base item both sides kept ends the region.
        int32_t next = i;
        while (next < nb && (matchX[static_cast<size_t>(next)] < 0 || matchY[static_cast<size_t>(next)] < 0))
            ++next;
        const int32_t xEnd = next < nb ? matchX[static_cast<size_t>(next)] : FX.Size();
        const int32_t yEnd = next < nb ? matchY[static_cast<size_t>(next)] : FY.Size();
        FRegions.push_back({ i, next, j, xEnd, k, yEnd });
        i = next;
        j = xEnd;
        k = yEnd;
    }
}

TMerger::TPlace TMerger::PlaceOf(int32_t b) const
{
    if (FPairX.Kind[static_cast<size_t>(b)] == TPairKind::Moved)
        return TPlace::X;
    if (FPairY.Kind[static_cast<size_t>(b)] == TPairKind::Moved)
        return TPlace::Y;
    return TPlace::Base;
}

void TMerger::PairByLineage(const TLineage& lineage, bool onX, TPairing& pairing) const
{
    std::vector<int32_t> regionOf(FBase.Items.size(), -1);
    for (size_t r = 0; r < FRegions.size(); ++r)
        for (int32_t b = FRegions[r].B0; b < FRegions[r].B1; ++b)
            regionOf[static_cast<size_t>(b)] = static_cast<int32_t>(r);
    for (int32_t s = 0; s < static_cast<int32_t>(lineage.size()); ++s) {
        const int32_t b = lineage[static_cast<size_t>(s)];
        if (b < 0 || pairing.OfBase[static_cast<size_t>(b)] == s)
            continue;
        // Edited where it was, or moved (and maybe edited) to another stretch.
        const int32_t r = regionOf[static_cast<size_t>(b)];
        const TRegion* region = r >= 0 ? &FRegions[static_cast<size_t>(r)] : nullptr;
        const bool local
            = region && s >= (onX ? region->X0 : region->Y0) && s < (onX ? region->X1 : region->Y1);
        pairing.Pair(b, s, local ? TPairKind::Local : TPairKind::Moved);
    }
}

void TMerger::Push(TTodoItem item, int32_t xIndex, int32_t yIndex, bool conflict)
{
    TMergedItem merged;
    merged.Item = std::move(item);
    merged.OursIndex = FXIsOurs ? xIndex : yIndex;
    merged.TheirsIndex = FXIsOurs ? yIndex : xIndex;
    merged.Item.ID
        = merged.OursIndex >= 0 ? (FXIsOurs ? FX : FY).Items[static_cast<size_t>(merged.OursIndex)].ID : 0;
    merged.Conflict = conflict;
    FResult.Items.push_back(std::move(merged));
}

// Merges base item b with what each side made of it, field by field.
void TMerger::EmitBase(int32_t b)
{
    const TTodoItem& base = FBase.Items[static_cast<size_t>(b)];
    const int32_t xi = FPairX.OfBase[static_cast<size_t>(b)];
    const int32_t yi = FPairY.OfBase[static_cast<size_t>(b)];
    const TTodoItem* x = xi >= 0 ? &FX.Items[static_cast<size_t>(xi)] : nullptr;
    const TTodoItem* y = yi >= 0 ? &FY.Items[static_cast<size_t>(yi)] : nullptr;
    if (!x && !y)
        return;
    if (!x || !y) {
        // Deleted on one side: kept only with the other side's change.
        const TTodoItem& kept = x ? *x : *y;
        if (!SameRecord(kept, base))
            Push(kept, xi, yi, false);
        return;
    }
    bool conflict = false;
    const auto pick = [&](const auto& bv, const auto& xv, const auto& yv, bool& differs) -> int {
        differs = false;
        if (xv == bv)
            return 1; // y's (changed or not)
        if (yv == bv || xv == yv)
            return 0; // x's
        differs = true;
        conflict = true;
        return 0;
    };
    bool subjectDiffers, descriptionDiffers, completedDiffers, dayDiffers;
    const int subject = pick(base.Subject, x->Subject, y->Subject, subjectDiffers);
    const int description = pick(base.Description, x->Description, y->Description, descriptionDiffers);
    const int completed = pick(base.Completed, x->Completed, y->Completed, completedDiffers);
    const int day = pick(DayOf(base), DayOf(*x), DayOf(*y), dayDiffers);
    const TTodoItem& ours = FXIsOurs ? *x : *y;
    // One version takes x's value of every field changed differently, the other y's.
    const auto version = [&](int conflicted) {
        const auto from = [&](int choice, bool differs) -> const TTodoItem& {
            return (differs ? conflicted : choice) == 0 ? *x : *y;
        };
        TTodoItem item(
            from(subject, subjectDiffers).Subject, from(description, descriptionDiffers).Description);
        item.Completed = from(completed, completedDiffers).Completed;
        const TTodoItem& dated = from(day, dayDiffers);
        // The list file keeps no time of day: an unchanged day keeps ours' time.
        item.StartDate = DayOf(dated) == DayOf(ours) ? ours.StartDate : dated.StartDate;
        return item;
    };
    if (!conflict) {
        Push(version(0), xi, yi, false);
        return;
    }
    TTodoItem fromX = version(0), fromY = version(1);
    if (CompareRecords(fromX, fromY) <= 0) {
        Push(std::move(fromX), xi, -1, true);
        Push(std::move(fromY), -1, yi, true);
    } else {
        Push(std::move(fromY), -1, yi, true);
        Push(std::move(fromX), xi, -1, true);
    }
    ++FResult.ConflictCount;
}

void TMerger::EmitAdded(const TElement& e)
{
    const TItems& items = e.AddedOnX ? FX.Items : FY.Items;
    Push(items[static_cast<size_t>(e.Added)], e.AddedOnX ? e.Added : -1, e.AddedOnX ? -1 : e.Added, false);
}

void TMerger::EmitElement(const TElement& e)
{
    if (e.Base >= 0)
        EmitBase(e.Base);
    else
        EmitAdded(e);
}

const TTodoItem* TMerger::AddedItem(const TElement& e) const
{
    return e.Base < 0 ? &(e.AddedOnX ? FX.Items : FY.Items)[static_cast<size_t>(e.Added)] : nullptr;
}

uint64_t TMerger::AddedHash(const TElement& e) const
{
    return (e.AddedOnX ? FX.Hashes : FY.Hashes)[static_cast<size_t>(e.Added)];
}

void TMerger::EmitRegion(const TRegion& r)
{
    std::vector<TElement> elements;
    std::vector<int32_t> ofBase(static_cast<size_t>(r.B1 - r.B0), -1); // element of each base item
    std::vector<size_t> onX, onY; // element indexes in each side's order
    for (int32_t s = r.X0; s < r.X1; ++s) {
        const int32_t b = FPairX.OfSide[static_cast<size_t>(s)];
        if (b < 0) {
            TElement e;
            e.PosX = s;
            e.Added = s;
            e.AddedOnX = true;
            onX.push_back(elements.size());
            elements.push_back(e);
        } else if (FPairX.Kind[static_cast<size_t>(b)] == TPairKind::Moved ? PlaceOf(b) == TPlace::X
                                                                           : PlaceOf(b) == TPlace::Base) {
            TElement e;
            e.PosX = s;
            e.Base = b;
            if (FPairX.Kind[static_cast<size_t>(b)] == TPairKind::Local)
                ofBase[static_cast<size_t>(b - r.B0)] = static_cast<int32_t>(elements.size());
            onX.push_back(elements.size());
            elements.push_back(e);
        }
    }
    for (int32_t s = r.Y0; s < r.Y1; ++s) {
        const int32_t b = FPairY.OfSide[static_cast<size_t>(s)];
        if (b < 0) {
            TElement e;
            e.PosY = s;
            e.Added = s;
            onY.push_back(elements.size());
            elements.push_back(e);
        } else if (FPairY.Kind[static_cast<size_t>(b)] == TPairKind::Moved ? PlaceOf(b) == TPlace::Y
                                                                           : PlaceOf(b) == TPlace::Base) {
            const bool local = FPairY.Kind[static_cast<size_t>(b)] == TPairKind::Local;
            const int32_t known = local ? ofBase[static_cast<size_t>(b - r.B0)] : -1;
            if (known >= 0) {
                elements[static_cast<size_t>(known)].PosY = s;
                onY.push_back(static_cast<size_t>(known));
                continue;
            }
            TElement e;
            e.PosY = s;
            e.Base = b;
            onY.push_back(elements.size());
            elements.push_back(e);
        }
    }
    // Both sides' orders, merged: what only one side has comes before what both have; between
    // two things only one side has each, the content order decides; identical additions at the
    // same place are kept once; where the sides disagree on order, x's wins.
    size_t i = 0, j = 0;
    constexpr size_t kLookAhead = 64;
    const auto skip = [&]() {
        while (i < onX.size() && elements[onX[i]].Emitted)
            ++i;
        while (j < onY.size() && elements[onY[j]].Emitted)
            ++j;
    };
    const auto emit = [&](size_t index) {
        elements[index].Emitted = true;
        EmitElement(elements[index]);
    };
    // True when an addition equal to this one comes soon on that side, before anything both have.
    const auto comesSoon = [&](const std::vector<size_t>& order, size_t from, const TElement& added) {
        const uint64_t hash = AddedHash(added);
        for (size_t n = from; n < order.size() && n < from + kLookAhead; ++n) {
            const TElement& e = elements[order[n]];
            if (e.PosX >= 0 && e.PosY >= 0)
                return false;
            if (!e.Emitted && e.Base < 0 && AddedHash(e) == hash
                && SameRecord(*AddedItem(e), *AddedItem(added)))
                return true;
        }
        return false;
    };
    for (;;) {
        skip();
        if (i >= onX.size() && j >= onY.size())
            break;
        if (j >= onY.size()) {
            emit(onX[i]);
            continue;
        }
        if (i >= onX.size()) {
            emit(onY[j]);
            continue;
        }
        const size_t a = onX[i], c = onY[j];
        if (a == c) {
            emit(a);
            continue;
        }
        const bool aShared = elements[a].PosY >= 0, cShared = elements[c].PosX >= 0;
        if (aShared && cShared) {
            emit(a);
            continue;
        }
        if (aShared != cShared) {
            emit(aShared ? c : a);
            continue;
        }
        const TTodoItem* ra = AddedItem(elements[a]);
        const TTodoItem* rc = AddedItem(elements[c]);
        const bool aSingle = ra != nullptr, cSingle = rc != nullptr;
        if (FFoldAdditions && aSingle && cSingle && SameRecord(*ra, *rc)) {
            // The same addition on both sides: once, continuing ours' item.
            elements[c].Emitted = true;
            emit(FXIsOurs ? a : c);
            elements[a].Emitted = true;
            continue;
        }
        if (FFoldAdditions && cSingle && comesSoon(onX, i + 1, elements[c])) {
            emit(a);
            continue;
        }
        if (FFoldAdditions && aSingle && comesSoon(onY, j + 1, elements[a])) {
            emit(c);
            continue;
        }
        if (aSingle && cSingle) {
            emit(CompareRecords(*ra, *rc) <= 0 ? a : c);
            continue;
        }
        // An item kept with a change where the other side deleted it stays before additions.
        emit(!aSingle ? a : !cSingle ? c : a);
    }
}

TMergeResult TMerger::Run()
{
    std::vector<int32_t> matchX = FLineageX ? MatchByLineage(FBase, FX, *FLineageX) : Match(FBase, FX);
    std::vector<int32_t> matchY = FLineageY ? MatchByLineage(FBase, FY, *FLineageY) : Match(FBase, FY);
    if (FLineageX && !FLineageY)
        AlignEqualItems(FBase, matchX, matchY);
    else if (FLineageY && !FLineageX)
        AlignEqualItems(FBase, matchY, matchX);
    FindRegions(matchX, matchY);
    for (int32_t b = 0; b < FBase.Size(); ++b) {
        if (matchX[static_cast<size_t>(b)] >= 0)
            FPairX.Pair(b, matchX[static_cast<size_t>(b)], TPairKind::Local);
        if (matchY[static_cast<size_t>(b)] >= 0)
            FPairY.Pair(b, matchY[static_cast<size_t>(b)], TPairKind::Local);
    }
    // A side that left a region as it was keeps every item of it in place, however the diff
    // happened to line them up.
    for (const TRegion& r : FRegions) {
        if (!FLineageX && SameRange(FBase, r.B0, r.B1, FX, r.X0, r.X1)) {
            for (int32_t b = r.B0; b < r.B1; ++b)
                FPairX.Unpair(b);
            for (int32_t n = 0; n < r.B1 - r.B0; ++n)
                FPairX.Pair(r.B0 + n, r.X0 + n, TPairKind::Local);
        }
        if (!FLineageY && SameRange(FBase, r.B0, r.B1, FY, r.Y0, r.Y1)) {
            for (int32_t b = r.B0; b < r.B1; ++b)
                FPairY.Unpair(b);
            for (int32_t n = 0; n < r.B1 - r.B0; ++n)
                FPairY.Pair(r.B0 + n, r.Y0 + n, TPairKind::Local);
        }
    }
    if (FLineageX)
        PairByLineage(*FLineageX, true, FPairX);
    else
        PairMoved(FBase, FX, FRegions, true, FPairX);
    if (FLineageY)
        PairByLineage(*FLineageY, false, FPairY);
    else
        PairMoved(FBase, FY, FRegions, false, FPairY);
    for (const TRegion& r : FRegions) {
        if (!FLineageX)
            PairEdited(FBase, FX, r.B0, r.B1, r.X0, r.X1, FXIsOurs ? nullptr : FNewToTheirs, FPairX);
        if (!FLineageY)
            PairEdited(FBase, FY, r.B0, r.B1, r.Y0, r.Y1, FXIsOurs ? FNewToTheirs : nullptr, FPairY);
    }
    if (!FLineageX)
        PairEditedElsewhere(FBase, FX, FRegions, true, FPairX);
    if (!FLineageY)
        PairEditedElsewhere(FBase, FY, FRegions, false, FPairY);

    FResult.Items.reserve(std::max(FX.Items.size(), FY.Items.size()));
    int32_t b = 0;
    const auto emitStable = [&](int32_t end) {
        for (; b < end; ++b) {
            const int32_t xi = FPairX.OfBase[static_cast<size_t>(b)];
            const int32_t yi = FPairY.OfBase[static_cast<size_t>(b)];
            Push((FXIsOurs ? FX : FY).Items[static_cast<size_t>(FXIsOurs ? xi : yi)], xi, yi, false);
        }
    };
    for (const TRegion& r : FRegions) {
        emitStable(r.B0);
        EmitRegion(r);
        b = r.B1;
    }
    emitStable(FBase.Size());
    return std::move(FResult);
}

} // namespace

uint64_t RecordDigest(const TTodoItem& item)
{
    return RecordHash(item);
}

bool SameRecord(const TTodoItem& a, const TTodoItem& b)
{
    return a.Completed == b.Completed && DateOf(a.StartDate) == DateOf(b.StartDate) && a.Subject == b.Subject
        && a.Description == b.Description;
}

TMergeResult MergeLists(const TItems& base, const TItems& ours, const TItems& theirs,
    const TLineage* oursLineage, const TLineage* theirsLineage, const std::vector<bool>* newToTheirs)
{
    if (newToTheirs && newToTheirs->size() != base.size())
        newToTheirs = nullptr;
    if (oursLineage && !Fits(*oursLineage, base.size(), ours.size()))
        oursLineage = nullptr;
    if (theirsLineage && !Fits(*theirsLineage, base.size(), theirs.size()))
        theirsLineage = nullptr;
    // The two versions are taken in content order, so that which one is ours changes nothing
    // but the continuity of ours' items (their IDs, positions and times of day).
    const int order = CompareLists(ours, theirs);
    if (order == 0 && !oursLineage && !theirsLineage) {
        TMergeResult same;
        same.Items.reserve(ours.size());
        for (size_t i = 0; i < ours.size(); ++i)
            same.Items.push_back({ ours[i], static_cast<int32_t>(i), false, static_cast<int32_t>(i) });
        return same;
    }
    return order <= 0 ? TMerger(base, ours, theirs, true, oursLineage, theirsLineage, newToTheirs).Run()
                      : TMerger(base, theirs, ours, false, theirsLineage, oursLineage, newToTheirs).Run();
}

std::optional<TLineage> LineageByID(const TItems& base, const TItems& side)
{
    std::unordered_map<int32_t, int32_t> ofID;
    ofID.reserve(base.size());
    for (size_t b = 0; b < base.size(); ++b)
        if (!ofID.emplace(base[b].ID, static_cast<int32_t>(b)).second)
            return std::nullopt;
    TLineage lineage(side.size(), -1);
    std::vector<bool> named(base.size(), false);
    for (size_t s = 0; s < side.size(); ++s) {
        const auto found = ofID.find(side[s].ID);
        if (found == ofID.end())
            continue;
        if (named[static_cast<size_t>(found->second)])
            return std::nullopt;
        named[static_cast<size_t>(found->second)] = true;
        lineage[s] = found->second;
    }
    return lineage;
}
