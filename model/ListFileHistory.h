#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// Why a list file was copied before it was saved over.
enum class TKeepReason {
    None,
    PartlyRead, // loading it stopped before its end, so the list holds only part of it
    ChangedOnDisk, // another program changed it since this run last read or wrote it
};

struct TKeptFile {
    TKeepReason Reason = TKeepReason::None;
    std::string Backup; // where the file's earlier content went; empty when nothing was kept
};

// What this run knows of the list files it read or wrote, so that a save never silently
// replaces content the list does not hold: before a save over a file that was read only in
// part, or that changed on disk since it was last read or written here, the file is copied
// beside itself under the first free name of path.bak, path.bak.1, path.bak.2, ...
class TListFileHistory {
public:
    // After a load from the path (also one that found no file): complete is false when
    // loading stopped before the end.
    void Read(const std::string& path, bool complete);
    // After a successful save to the path.
    void Written(const std::string& path);
    // Before a save to the path: keeps a copy of the file there when the save would lose some
    // of it. Raises Exception when the copy cannot be made, so that the save does not go on.
    // A file this run never read or wrote is the user's choice to save over: nothing is kept.
    TKeptFile KeepBeforeSave(const std::string& path);
    // True when a file is at the path now that differs from what this run last read or wrote
    // there (also one that appeared where none was).
    bool ChangedOnDisk(const std::string& path) const;

private:
    // How the file looked: any write by another program changes its size, its modification
    // or status-change time or, when it is replaced by a rename, its identity. Times come from
    // a clock that moves in ticks (of a few milliseconds, or whole seconds on some file
    // systems): a write in the same tick as the stamp leaves them as they were, so a stamp
    // taken that close to the file's last change also holds a digest of its content.
    struct TStamp {
        bool Exists = false;
        uint64_t Device = 0;
        uint64_t Inode = 0;
        int64_t Size = 0;
        int64_t ModifiedSec = 0;
        int64_t ModifiedNsec = 0;
        int64_t ChangedSec = 0;
        int64_t ChangedNsec = 0;
        bool operator==(const TStamp&) const = default;
    };
    struct TRecord {
        bool PartlyRead = false;
        TStamp Stamp;
        std::optional<uint64_t> Digest; // of the content, when the stamp may miss a change
    };

    static TRecord RecordOf(const std::string& path, bool partlyRead);
    static TStamp StampOf(const std::string& path);
    // True when a file is at the path (stamped now) that is not the one the record holds.
    static bool Differs(const TRecord& record, const TStamp& now, const std::string& path);

    std::map<std::string, TRecord> FFiles;
};
