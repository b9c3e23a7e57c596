// The day view's rebuild and Search, on the model alone (no widgets), beside baselines.
//
// DayView_rebuild is what the window's rebuild asks of the model: the positions of the day's
// items, then the first row's item by its ID and its description with tabs expanded.
// DayView_rebuild_baseline only compares each item's whole day number with the picked one.
//
// Search_baseline looks for the needle in the same texts (Subject, then Description, of the
// open items, in list order; collected before the timing starts) with a plain case-insensitive
// scan: every position, the text's bytes lower-cased through a table and compared in turn.

#include "BenchLists.h"
#include "DayView.h"
#include "StrParser.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

void DayViewRebuild(benchmark::State& state, const TBenchList& list)
{
    const TDateText dates = BenchDates();
    const TDateTime picked = BenchDay() + 0.75; // the picker keeps a time of day
    for (auto _ : state) {
        const std::vector<int32_t> rows = ItemsOfDay(list.List, dates, picked);
        std::string hint;
        if (!rows.empty()) {
            const int32_t current = list.List.IndexOfID(list.List.Item(rows.front()).ID);
            hint = ReplaceAll("\t", "   ", list.List.Item(current).Description);
        }
        benchmark::DoNotOptimize(hint.data());
        if (rows.size() != kItemsOnBenchDay)
            state.SkipWithError("the day does not hold its items");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * list.List.Count());
}

void DayViewRebuildBaseline(benchmark::State& state, const TBenchList& list)
{
    const double picked = std::trunc(BenchDay());
    for (auto _ : state) {
        std::vector<int32_t> rows;
        for (int32_t i = 0; i < list.List.Count(); ++i)
            if (std::trunc(list.List.Item(i).StartDate) == picked)
                rows.push_back(i);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * list.List.Count());
}

struct TLowerTable {
    unsigned char Lower[256];
    TLowerTable()
    {
        for (int c = 0; c < 256; ++c)
            Lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
};
const TLowerTable kTable;

bool HoldsIgnoringCase(std::string_view text, std::string_view lowerNeedle)
{
    const size_t m = lowerNeedle.size();
    for (size_t i = 0; i + m <= text.size(); ++i) {
        size_t j = 0;
        while (j < m
            && kTable.Lower[static_cast<unsigned char>(text[i + j])]
                == static_cast<unsigned char>(lowerNeedle[j]))
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

// The texts Search looks through, each with its item's position.
struct TSearchText {
    std::string_view Text;
    int32_t Item;
};

std::vector<TSearchText> SearchTexts(const TTodoList& list)
{
    std::vector<TSearchText> texts;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TTodoItem& item = list.Item(i);
        if (item.Completed)
            continue;
        texts.push_back({ item.Subject, i });
        texts.push_back({ item.Description, i });
    }
    return texts;
}

int32_t ScanIgnoringCase(const std::vector<TSearchText>& texts, std::string_view lowerNeedle)
{
    for (const TSearchText& text : texts)
        if (HoldsIgnoringCase(text.Text, lowerNeedle))
            return text.Item;
    return -1;
}

int32_t Expected(const TBenchList& list, const std::string& needle)
{
    return needle == kNeedleNowhere ? -1 : list.List.Count() - list.List.Count() / 50 - 1;
}

void Search(benchmark::State& state, const TBenchList& list, const std::string& needle)
{
    for (auto _ : state) {
        const int32_t hit = FindOpenItem(list.List, needle);
        benchmark::DoNotOptimize(hit);
        if (hit != Expected(list, needle))
            state.SkipWithError("found another item");
    }
}

void SearchBaseline(benchmark::State& state, const TBenchList& list, const std::string& needle)
{
    const std::vector<TSearchText> texts = SearchTexts(list.List);
    const std::string lowerNeedle = AsciiLowerCase(needle);
    for (auto _ : state) {
        const int32_t hit = ScanIgnoringCase(texts, lowerNeedle);
        benchmark::DoNotOptimize(hit);
        if (hit != Expected(list, needle))
            state.SkipWithError("found another item");
    }
}

const bool kRegistered = [] {
    for (const int count : { 10000, 100000, 1000000 }) {
        const std::string size = "/" + std::to_string(count) + "_items";
        const auto add = [&](const std::string& name, auto run) {
            benchmark::RegisterBenchmark((name + size).c_str(),
                [count, run](benchmark::State& state) { run(state, ListOfSize(count)); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("DayView_rebuild", DayViewRebuild);
        add("DayView_rebuild_baseline", DayViewRebuildBaseline);
        for (const auto& [figure, needle] : { std::pair { "Search_near_end", kNeedleNearEnd },
                 std::pair { "Search_nowhere", kNeedleNowhere } }) {
            const std::string text = needle;
            add(figure,
                [text](benchmark::State& state, const TBenchList& list) { Search(state, list, text); });
            add(std::string(figure) + "_baseline", [text](benchmark::State& state, const TBenchList& list) {
                SearchBaseline(state, list, text);
            });
        }
    }
    return true;
}();

} // namespace
