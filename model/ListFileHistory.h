#pragma once

#include <set>
#include <string>

// Why a list file was copied before it was saved over.
enum class TKeepReason {
    None,
    PartlyRead, // loading it stopped before its end, so the list holds only part of it
};

struct TKeptFile {
    TKeepReason Reason = TKeepReason::None;
    std::string Backup; // where the file's earlier content went; empty when nothing was kept
};

// What this run knows of the list files it read, so that a save never silently replaces
// content the list does not hold: before the first save over a file that was read only in
// part, the file is copied beside itself.
class TListFileHistory {
public:
    // After a load from the path: complete is false when loading stopped before the end.
    void Read(const std::string& path, bool complete);
    // After a successful save to the path.
    void Written(const std::string& path);
    // Before a save to the path: keeps a copy of the file there when the save would lose some
    // of it. Raises Exception when the copy cannot be made, so that the save does not go on.
    TKeptFile KeepBeforeSave(const std::string& path);

private:
    std::set<std::string> FPartlyRead;
};
