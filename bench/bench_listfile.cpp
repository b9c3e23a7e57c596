// Loading and saving list files, each beside a baseline measured in the same run: reading the
// same file's bytes and splitting them into lines (and fields), and writing the same bytes.
// Prints the ratios at the end. Files go to a temporary folder that is removed afterwards.

#include "ListFile.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

TDateText Dates()
{
    const TDateTime now = EncodeDate(2026, 12, 16) + 0.5;
    return TDateText({}, [now] { return now; });
}

// A list like a long-used one: short subjects, descriptions from empty to a few lines, days
// spread over thirty years, about a third done. Fixed seed, so every run measures the same file.
TTodoList MakeList(int count)
{
    std::mt19937 random(20261216);
    const char* const words[]
        = { "call", "buy", "milk", "report", "Anna", "fix", "the", "bike", "send", "invoice", "plan", "trip",
              "\"draft\" copy", "review", "notes", "and", "water", "plants", "book", "dentist" };
    const auto text = [&](int wordCount) {
        std::string s;
        for (int i = 0; i < wordCount; ++i) {
            if (i > 0)
                s += random() % 12 == 0 ? ", " : " ";
            s += words[random() % std::size(words)];
        }
        return s;
    };
    TTodoList list;
    const TDateTime first = EncodeDate(2000, 1, 1);
    for (int i = 0; i < count; ++i) {
        TTodoItem& item = list.CreateItem(text(2 + static_cast<int>(random() % 5)), "");
        const int lines = random() % 4 == 0 ? 0 : 1 + static_cast<int>(random() % 3) / 2 * 2;
        for (int line = 0; line < lines; ++line)
            item.Description += (line > 0 ? "\r\n" : "") + text(8 + static_cast<int>(random() % 16));
        item.StartDate = first + random() % 11000 + (random() % 1440) / 1440.0;
        item.Completed = random() % 3 == 0;
    }
    return list;
}

TTodoList MakeLongDescription(int lines)
{
    TTodoList list;
    TTodoItem& item = list.CreateItem("one long description", "");
    for (int line = 0; line < lines; ++line)
        item.Description += (line > 0 ? "\r\n" : "") + std::string("line ") + std::to_string(line)
            + " of a description, with a comma and \"quotes\"";
    item.StartDate = EncodeDate(2026, 12, 16);
    return list;
}

struct TCase {
    std::string Name;
    std::string Path;
    std::string Bytes; // the file's content, for the write baseline
    std::unique_ptr<TTodoList> List;
};

std::string gFolder;
std::vector<TCase> gCases;

// Baseline: the file's bytes in the same 1 MiB blocks, cut into lines at LF (a CR before it
// taken off), and with fields also into comma-separated pieces.
template <bool SplitFields> void ReadAndSplit(benchmark::State& state, const std::string& path)
{
    std::vector<char> buffer(size_t { 1 } << 20);
    std::vector<std::string_view> fields;
    std::string carry;
    size_t lines = 0;
    const auto handle = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++lines;
        if constexpr (SplitFields) {
            fields.clear();
            for (size_t start = 0;;) {
                const size_t comma = line.find(',', start);
                fields.push_back(line.substr(start, comma - start));
                if (comma == std::string_view::npos)
                    break;
                start = comma + 1;
            }
            benchmark::DoNotOptimize(fields.data());
        } else {
            benchmark::DoNotOptimize(line.data());
        }
    };
    for (auto _ : state) {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        carry.clear();
        for (ssize_t count; (count = ::read(file, buffer.data(), buffer.size())) > 0;) {
            std::string_view block(buffer.data(), static_cast<size_t>(count));
            for (size_t lf; (lf = block.find('\n')) != std::string_view::npos; block.remove_prefix(lf + 1)) {
                if (carry.empty()) {
                    handle(block.substr(0, lf));
                } else {
                    carry.append(block.substr(0, lf));
                    handle(carry);
                    carry.clear();
                }
            }
            carry.append(block);
        }
        if (!carry.empty())
            handle(carry);
        ::close(file);
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void Load(benchmark::State& state, const TCase& c)
{
    const TDateText dates = Dates();
    for (auto _ : state) {
        auto list = std::make_unique<TTodoList>();
        LoadFromFile(*list, c.Path, dates);
        if (list->Count() != c.List->Count())
            state.SkipWithError("loaded a different number of items");
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.Bytes.size()));
}

void Save(benchmark::State& state, const TCase& c)
{
    const TDateText dates = Dates();
    const std::string path = gFolder + "/saved.txt";
    for (auto _ : state)
        SaveToFile(*c.List, path, dates);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.Bytes.size()));
}

// Baseline: the same bytes written to a file in one go, with or without fsync.
template <bool Sync> void WriteBytes(benchmark::State& state, const TCase& c)
{
    const std::string path = gFolder + "/written.txt";
    for (auto _ : state) {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (std::string_view rest = c.Bytes; !rest.empty();) {
            const ssize_t count = ::write(file, rest.data(), rest.size());
            if (count <= 0) {
                state.SkipWithError("write failed");
                break;
            }
            rest.remove_prefix(static_cast<size_t>(count));
        }
        if constexpr (Sync)
            ::fsync(file);
        ::close(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.Bytes.size()));
}

// Keeps the best time of each benchmark, for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            const double iterations = static_cast<double>(run.iterations);
            TTimes& best = Best.try_emplace(name, TTimes { 1e300, 1e300 }).first->second;
            best.Real = std::min(best.Real, run.real_accumulated_time / iterations);
            best.Cpu = std::min(best.Cpu, run.cpu_accumulated_time / iterations);
        }
    }
    struct TTimes {
        double Real;
        double Cpu;
    };
    std::map<std::string, TTimes> Best;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/listamo-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    gFolder = pattern;

    const TDateText dates = Dates();
    const auto add = [&](std::string name, TTodoList list) {
        TCase c;
        c.Name = std::move(name);
        c.Path = gFolder + "/" + std::to_string(gCases.size()) + ".txt";
        c.List = std::make_unique<TTodoList>(std::move(list));
        SaveToFile(*c.List, c.Path, dates);
        c.Bytes = ListFileText(*c.List, dates);
        std::printf("%-26s %10zu bytes\n", c.Name.c_str(), c.Bytes.size());
        gCases.push_back(std::move(c));
    };
    add("100000 records", MakeList(100000));
    add("1000000 records", MakeList(1000000));
    add("100000-line description", MakeLongDescription(100000));
    add("1000000-line description", MakeLongDescription(1000000));

    for (const TCase& c : gCases) {
        const auto ms = [](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
        };
        ms(benchmark::RegisterBenchmark(("load " + c.Name).c_str(), Load, std::cref(c)));
        ms(benchmark::RegisterBenchmark(
            ("read+lines " + c.Name).c_str(), [&c](benchmark::State& s) { ReadAndSplit<false>(s, c.Path); }));
        ms(benchmark::RegisterBenchmark(("read+lines+fields " + c.Name).c_str(),
            [&c](benchmark::State& s) { ReadAndSplit<true>(s, c.Path); }));
        ms(benchmark::RegisterBenchmark(("save " + c.Name).c_str(), Save, std::cref(c)));
        ms(benchmark::RegisterBenchmark(("write+fsync " + c.Name).c_str(), WriteBytes<true>, std::cref(c)));
        ms(benchmark::RegisterBenchmark(("write " + c.Name).c_str(), WriteBytes<false>, std::cref(c)));
    }

    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRatios of the best times (real, CPU):\n");
    const auto ratio = [&](const std::string& what, const std::string& baseline) {
        const auto a = reporter.Best.find(what), b = reporter.Best.find(baseline);
        if (a != reporter.Best.end() && b != reporter.Best.end())
            std::printf("  %-36s / %-42s %6.2fx %6.2fx\n", what.c_str(), baseline.c_str(),
                a->second.Real / b->second.Real, a->second.Cpu / b->second.Cpu);
    };
    for (const TCase& c : gCases) {
        ratio("load " + c.Name, "read+lines " + c.Name);
        ratio("load " + c.Name, "read+lines+fields " + c.Name);
        ratio("save " + c.Name, "read+lines " + c.Name);
        ratio("save " + c.Name, "write+fsync " + c.Name);
        ratio("save " + c.Name, "write " + c.Name);
    }
    const auto perByte = [&](const TCase& c) {
        const auto found = reporter.Best.find("load " + c.Name);
        return found == reporter.Best.end() ? 0.0 : found->second.Cpu / static_cast<double>(c.Bytes.size());
    };
    if (perByte(gCases[2]) > 0)
        std::printf("  load CPU time per byte, 1000000-line / 100000-line description: %.2fx "
                    "(1 when linear; a reader that splits the record again for every line: about 10)\n",
            perByte(gCases[3]) / perByte(gCases[2]));

    std::filesystem::remove_all(gFolder);
    benchmark::Shutdown();
    return 0;
}
