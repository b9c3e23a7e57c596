/*
 * Holds a queue of text lines in a file: KeepNotice appends to it, and TakeNotices reads it all
 * and empties it by deleting the file.
 */
#include "PendingNotices.h"

#include <filesystem>
#include <fstream>

void KeepNotice(const std::string& file, const std::string& notice)
{
    if (file.empty())
        return;
    std::error_code error;
    const std::filesystem::path path(file);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    std::string line = notice;
    // TakeNotices splits at line feeds, so a break left in would turn one notice into two.
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line << '\n';
}

std::vector<std::string> TakeNotices(const std::string& file)
{
    std::vector<std::string> notices;
    if (file.empty())
        return notices;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            notices.push_back(line);
    // Closed first, since Windows may refuse to remove an open file.
    in.close();
    std::error_code error;
    std::filesystem::remove(file, error);
    return notices;
}
