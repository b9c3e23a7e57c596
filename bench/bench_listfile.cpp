// Loading and saving list files, each beside a baseline on the same bytes in the same run.
//
// Load_baseline reads the file in 1 MiB blocks, cuts it into lines at LF (a CR before the LF
// taken off), joins a line that holds fewer than three "," separators with the next ones, cuts
// each record at its separators and copies the four fields into a vector of plain structures
// (room for them made beforehand from the file's size, as Load does): the least a reader of
// this format has to do. Load also reads the dates and makes the items.
//
// Save_baseline writes the same bytes into a new file of the same folder, in writes of 1 MiB as
// Save makes them, and flushes them to disk as Save does: the file, then its folder.

#include "BenchLists.h"
#include "ListFile.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TPlainRecord {
    std::string Subject;
    std::string StartDate;
    std::string Description;
    std::string Completed;
};

constexpr std::string_view kSeparator = "\",\"";

size_t CountSeparators(std::string_view line)
{
    size_t count = 0;
    for (size_t at = line.find(kSeparator); at != std::string_view::npos; at = line.find(kSeparator, at + 3))
        ++count;
    return count;
}

void AddPlainRecord(std::string_view record, std::vector<TPlainRecord>& records)
{
    if (!record.empty() && record.front() == '"')
        record.remove_prefix(1);
    if (!record.empty() && record.back() == '"')
        record.remove_suffix(1);
    std::string_view fields[4];
    size_t count = 0;
    for (size_t at; count < 3 && (at = record.find(kSeparator)) != std::string_view::npos; ++count) {
        fields[count] = record.substr(0, at);
        record.remove_prefix(at + kSeparator.size());
    }
    fields[count] = record;
    records.push_back(
        { std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3]) });
}

class TPlainReader {
public:
    explicit TPlainReader(std::vector<TPlainRecord>& records)
        : FRecords(records)
    {
    }

    void Line(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!FHeaderRead) {
            FHeaderRead = true;
            return;
        }
        if (FPending.empty() && line.empty())
            return;
        const size_t separators = CountSeparators(line);
        if (!FPending.empty()) {
            FPending.append("\r\n").append(line);
            FPendingSeparators += separators;
            if (FPendingSeparators >= 3) {
                AddPlainRecord(FPending, FRecords);
                FPending.clear();
            }
        } else if (separators >= 3) {
            AddPlainRecord(line, FRecords);
        } else {
            FPending.assign(line);
            FPendingSeparators = separators;
        }
    }

private:
    std::vector<TPlainRecord>& FRecords;
    bool FHeaderRead = false;
    std::string FPending;
    size_t FPendingSeparators = 0;
};

void ReadPlain(const std::string& path, std::vector<TPlainRecord>& records)
{
    // Room made from the file's size, as the list file's reader makes it.
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        records.reserve(static_cast<size_t>(status.st_size) / 48);
    std::unique_ptr<char[]> buffer(new char[size_t { 1 } << 20]);
    TPlainReader reader(records);
    std::string carry; // a line that goes on in the next block
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (ssize_t count; (count = ::read(file, buffer.get(), size_t { 1 } << 20)) > 0;) {
        const char* p = buffer.get();
        const char* const end = p + count;
        while (
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) {
            if (carry.empty()) {
                reader.Line(std::string_view(p, static_cast<size_t>(lf - p)));
            } else {
                carry.append(p, lf);
                reader.Line(carry);
                carry.clear();
            }
            p = lf + 1;
        }
        carry.append(p, end);
    }
    if (!carry.empty())
        reader.Line(carry);
    ::close(file);
}

void Load(benchmark::State& state, const TBenchList& list)
{
    const TDateText dates = BenchDates();
    for (auto _ : state) {
        auto loaded = std::make_unique<TTodoList>();
        LoadFromFile(*loaded, list.Path, dates);
        state.PauseTiming();
        if (loaded->Count() != list.List.Count())
            state.SkipWithError("loaded a different number of items");
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.Bytes.size()));
}

void LoadBaseline(benchmark::State& state, const TBenchList& list)
{
    for (auto _ : state) {
        auto records = std::make_unique<std::vector<TPlainRecord>>();
        ReadPlain(list.Path, *records);
        state.PauseTiming();
        if (records->size() != static_cast<size_t>(list.List.Count()))
            state.SkipWithError("read a different number of records");
        records.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.Bytes.size()));
}

void Save(benchmark::State& state, const TBenchList& list)
{
    const TDateText dates = BenchDates();
    const std::string path = BenchFolder() + "/saved.txt";
    for (auto _ : state)
        SaveToFile(list.List, path, dates);
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.Bytes.size()));
}

void SaveBaseline(benchmark::State& state, const TBenchList& list)
{
    const std::string path = BenchFolder() + "/written.txt";
    for (auto _ : state) {
        // A new file in place of the old one, as Save's rename leaves.
        ::unlink(path.c_str());
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        for (std::string_view rest = list.Bytes; !rest.empty();) {
            const ssize_t count = ::write(file, rest.data(), std::min(rest.size(), size_t { 1 } << 20));
            if (count <= 0) {
                state.SkipWithError("write failed");
                break;
            }
            rest.remove_prefix(static_cast<size_t>(count));
        }
        ::fsync(file);
        ::close(file);
        const int folder = ::open(BenchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(folder);
        ::close(folder);
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.Bytes.size()));
}

using TRun = void (*)(benchmark::State&, const TBenchList&);

void Register(const std::string& name, TRun run, const TBenchList& (*list)())
{
    benchmark::RegisterBenchmark(name.c_str(), [run, list](benchmark::State& state) { run(state, list()); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

template <int Count> const TBenchList& Sized()
{
    return ListOfSize(Count);
}

const bool kRegistered = [] {
    const std::pair<const char*, TRun> figures[] = { { "Load", Load }, { "Load_baseline", LoadBaseline },
        { "Save", Save }, { "Save_baseline", SaveBaseline } };
    for (const auto& [figure, run] : figures) {
        Register(std::string(figure) + "/10000_items", run, Sized<10000>);
        Register(std::string(figure) + "/100000_items", run, Sized<100000>);
        Register(std::string(figure) + "/1000000_items", run, Sized<1000000>);
    }
    Register("Load/100000-line_description", Load, LongDescriptionList);
    Register("Load_baseline/100000-line_description", LoadBaseline, LongDescriptionList);
    Register("Load/100MB_line", Load, LongLineList);
    Register("Load_baseline/100MB_line", LoadBaseline, LongLineList);
    return true;
}();

} // namespace
