#pragma once

#include "DateText.h"
#include "TodoList.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The lists the benchmarks work on, made by a generator with a fixed seed so that every run
// measures the same bytes.

// The benchmarks' clock (15 June 2026, noon) and the default short date format, m/d/yy.
TDateText BenchDates();

// The day that the generator gives exactly kItemsOnBenchDay items, spread over the list; no
// other item falls on it.
TDateTime BenchDay();
constexpr int kItemsOnBenchDay = 10;

// Found only in the Description of one open item, 2% of the list before its end; the word
// itself is written in lower case there, so the search has to fold the case.
constexpr const char* kNeedleNearEnd = "ZebraFinch";
// In no text of any generated list.
constexpr const char* kNeedleNowhere = "Zugzwang";

// A list as it grows over years of use: subjects of 10 to 60 characters, one item in ten with
// a description of several lines and the others with one line (empty to 180 characters),
// days spread over three years (2024 to 2026), about a third of the items completed.
TTodoList MakeList(int count);

// One item whose Description has this many lines.
TTodoList MakeLongDescription(int lines);

// One item whose Description is a single line of this many bytes.
TTodoList MakeLongLine(size_t bytes);

// A generated list written to a list file in the benchmarks' folder, and read back from it, so
// that the list is held in memory as the program holds a list it loaded.
struct TBenchList {
    std::string Name;
    std::string Path; // the list file, in BenchFolder()
    std::string Bytes; // the list file's content
    TTodoList List; // as loaded from the file
};

// The folder for the benchmarks' files: $LISTAMO_BENCH_DIR when set (it must exist), otherwise
// a new folder under $TMPDIR or /tmp that is removed at exit.
const std::string& BenchFolder();

// Made on first use and kept for the rest of the run.
const TBenchList& ListOfSize(int count);
const TBenchList& LongDescriptionList();
const TBenchList& LongLineList();

constexpr int kLongDescriptionLines = 100000;
constexpr size_t kLongLineBytes = size_t { 100 } << 20;
