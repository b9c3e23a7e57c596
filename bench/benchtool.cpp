// Helpers for the whole-process figures of scripts/bench:
//   listamo_benchtool make COUNT PATH   writes the generated list of COUNT items to PATH
//   listamo_benchtool load PATH         loads the list file at PATH and ends (for the peak
//                                       memory of a loaded list, read by /usr/bin/time -v)

#include "BenchLists.h"
#include "ListFile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        const TDateText dates = BenchDates();
        if (command == "make" && argc == 4) {
            SaveToFile(MakeList(std::atoi(argv[2])), argv[3], dates);
            return 0;
        }
        if (command == "load" && argc == 3) {
            TTodoList list;
            LoadFromFile(list, argv[2], dates);
            std::printf("%d items\n", list.Count());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "listamo_benchtool: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: listamo_benchtool make COUNT PATH | load PATH\n");
    return 2;
}
