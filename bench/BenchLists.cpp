/*
 * Generates the lists the benchmarks measure and hands them out on request. Each list starts a
 * random engine afresh from one seed, so its content does not depend on the order in which lists
 * are asked for. The first request builds the list in memory, saves it in the benchmarks' folder
 * and loads it back; later ones get the kept result. The folder is chosen on first use and, when
 * made here, removed as the program ends.
 */
#include "BenchLists.h"

#include "ListFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

// No word holds a 'z', so that neither needle can turn up by chance. No word ends in a double
// quote, so that no field ends early when the file is read back.
const char* const kWords[] = { "call", "buy", "milk", "report", "Anna", "fix", "the", "bike", "send",
    "invoice", "plan", "trip", "the \"draft\" copy", "review", "notes", "and", "water", "plants", "book",
    "dentist", "Meeting", "with", "Tom", "about", "budget", "pick", "up", "parcel", "at", "post", "office",
    "renew", "passport", "before", "July", "garden", "paint", "fence", "tax", "return", "école", "cafés",
    "order", "new", "keyboard", "3pm", "2 kg", "flour", "(urgent)", "ask", "Maria", "for", "slides", "backup",
    "photos" };

class TTextMaker {
public:
    explicit TTextMaker(uint64_t seed)
        : FRandom(seed)
    {
    }

    // A remainder rather than a standard distribution, whose results may differ between libraries
    // while the engine's numbers are fixed. Gives 0 to below - 1; below must not be 0.
    uint64_t Next(uint64_t below) { return FRandom() % below; }

    // Words until the text is at least length bytes long, then cut to length.
    std::string Text(size_t length)
    {
        std::string s;
        while (s.size() < length) {
            if (!s.empty())
                s += Next(10) == 0 ? ", " : " ";
            s += kWords[Next(std::size(kWords))];
        }
        s.resize(length);
        return s;
    }

private:
    std::mt19937_64 FRandom;
};

constexpr uint64_t kSeed = 20260615;

std::string Description(TTextMaker& maker)
{
    // Nine in ten are one line of 0 to 180 bytes; the rest have 2 to 6 lines of 10 to 80 bytes,
    // now and then with a tab in front.
    if (maker.Next(10) != 0)
        return maker.Text(maker.Next(181));
    std::string text;
    const int lines = 2 + static_cast<int>(maker.Next(5));
    for (int line = 0; line < lines; ++line) {
        if (line > 0)
            text += "\r\n";
        if (maker.Next(20) == 0)
            text += '\t';
        text += maker.Text(10 + maker.Next(71));
    }
    return text;
}

std::string LowerCase(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::unique_ptr<TBenchList> Written(std::string name, TTodoList list)
{
    static int files = 0;
    auto made = std::make_unique<TBenchList>();
    made->Name = std::move(name);
    made->Path = BenchFolder() + "/list-" + std::to_string(++files) + ".txt";
    const TDateText dates = BenchDates();
    SaveToFile(list, made->Path, dates);
    made->Bytes = ListFileText(list, dates);
    // The list as the program holds it: read from its file.
    LoadFromFile(made->List, made->Path, dates);
    return made;
}

// Removes the folder it made when the program ends.
struct TFolder {
    std::string Path;
    bool Made = false;
    ~TFolder()
    {
        // With an error code a failed removal does not throw; an exception leaving this destructor
        // would abort the program.
        std::error_code ec;
        if (Made)
            std::filesystem::remove_all(Path, ec);
    }
};

} // namespace

TDateText BenchDates()
{
    const TDateTime now = EncodeDate(2026, 6, 15) + 0.5;
    return TDateText({}, [now] { return now; });
}

TDateTime BenchDay()
{
    return EncodeDate(2026, 6, 15);
}

TTodoList MakeList(int count)
{
    TTextMaker maker(kSeed);
    TTodoList list;
    list.Reserve(count);
    const TDateTime first = EncodeDate(2024, 1, 1);
    // Both end days count: they are 1095 days apart, and the one added gives offsets 0 to 1095.
    const uint64_t days = static_cast<uint64_t>(EncodeDate(2026, 12, 31) - first) + 1;
    for (int i = 0; i < count; ++i) {
        // Made in its own statement: as two arguments of one call, subject and description could
        // draw their random numbers in either order, and the list could change with the compiler.
        std::string subject = maker.Text(10 + maker.Next(51));
        TTodoItem& item = list.CreateItem(std::move(subject), Description(maker));
        TDateTime day = first + static_cast<TDateTime>(maker.Next(days));
        // Moved to 16 June, which leaves the day free for the items placed below.
        if (day == BenchDay())
            day += 1;
        item.StartDate = day + static_cast<TDateTime>(maker.Next(1440)) / 1440.0;
        item.Completed = maker.Next(3) == 0;
    }
    if (count >= kItemsOnBenchDay) {
        for (int k = 0; k < kItemsOnBenchDay; ++k) {
            // With 1000 items these are 50, 150 and so on to 950, at 0:00, 1:00 and on to 9:00.
            TTodoItem& item = list.Item(k * (count / kItemsOnBenchDay) + count / (2 * kItemsOnBenchDay));
            item.StartDate = BenchDay() + static_cast<TDateTime>(k) / 24.0;
        }
    }
    if (count > 0) {
        // For 1000 items, 1000 - 20 - 1 is item 979, with 20 after it. Below 50 items the division
        // gives 0 and the last item is taken.
        TTodoItem& hit = list.Item(count - count / 50 - 1);
        hit.Completed = false;
        hit.Description = "ask about the " + LowerCase(kNeedleNearEnd) + " " + hit.Description;
    }
    return list;
}

TTodoList MakeLongDescription(int lines)
{
    TTextMaker maker(kSeed);
    TTodoList list;
    TTodoItem& item = list.CreateItem("one long description", "");
    for (int line = 0; line < lines; ++line) {
        if (line > 0)
            item.Description += "\r\n";
        item.Description += maker.Text(20 + maker.Next(61));
    }
    item.StartDate = BenchDay();
    return list;
}

TTodoList MakeLongLine(size_t bytes)
{
    TTextMaker maker(kSeed);
    TTodoList list;
    TTodoItem& item = list.CreateItem("one long line", "");
    // Text of a few kilobytes repeated: the reader sees no difference, and it is made quickly.
    const std::string piece = maker.Text(4096);
    item.Description.reserve(bytes);
    while (item.Description.size() + piece.size() <= bytes)
        item.Description += piece;
    // For 10000 bytes, two pieces make 8192 and this adds 1808; for a multiple of 4096 it adds
    // nothing.
    item.Description += piece.substr(0, bytes - item.Description.size());
    item.StartDate = BenchDay();
    return list;
}

const std::string& BenchFolder()
{
    static TFolder folder;
    if (folder.Path.empty()) {
        if (const char* given = std::getenv("LISTAMO_BENCH_DIR"); given && *given) {
            folder.Path = given;
        } else {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/listamo-bench-XXXXXX";
            // mkdtemp writes the folder's real name over the X's. When it fails, Path stays empty
            // and the next call tries again.
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a folder for the benchmarks' files: " + pattern);
            folder.Path = pattern;
            folder.Made = true;
        }
    }
    return folder.Path;
}

const TBenchList& ListOfSize(int count)
{
    static std::map<int, std::unique_ptr<TBenchList>> lists;
    // A new size gets a null entry, which stays null if Written throws, so the next call builds
    // again. Map entries do not move, and references given out earlier remain valid.
    std::unique_ptr<TBenchList>& list = lists[count];
    if (!list)
        list = Written(std::to_string(count) + " items", MakeList(count));
    return *list;
}

const TBenchList& LongDescriptionList()
{
    static const std::unique_ptr<TBenchList> list
        = Written(std::to_string(kLongDescriptionLines) + "-line description",
            MakeLongDescription(kLongDescriptionLines));
    return *list;
}

const TBenchList& LongLineList()
{
    static const std::unique_ptr<TBenchList> list
        = Written(std::to_string(kLongLineBytes >> 20) + " MB line", MakeLongLine(kLongLineBytes));
    return *list;
}
