#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Reads a list file line by line, in large blocks. A line ends at LF, at CR LF or at a CR
// alone; the end of the file ends the last line; a Ctrl-Z at the start of a line ends the
// file; a UTF-8 byte-order mark at the start of the file is skipped. Lines may be of any length.
// The bytes ahead can also be looked at as they stand and passed over, for a reader that knows
// where a record of several lines ends.
class TLineReader {
public:
    // Opens the file; raises EInOutError.
    explicit TLineReader(const std::string& path);
    ~TLineReader();
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // The next line, valid until the next call; false at the end of the file. Raises EInOutError.
    bool ReadLine(std::string_view& line);
    // True once a Ctrl-Z at the start of a line has ended the file with more bytes behind it.
    bool StoppedBeforeEnd() const { return FStoppedBeforeEnd; }

    // The bytes from the start of the next line to the last one read so far, unchanged; valid
    // until the next call that reads or passes over bytes.
    std::string_view Ahead();
    // Reads the next block behind the bytes ahead; false at the end of the file. Either way the
    // bytes ahead may have moved: Ahead() gives them anew. Raises EInOutError.
    bool ReadAhead();
    // Passes over count bytes of Ahead(), which must end a line: the next line begins there.
    void Skip(size_t count);
    // Where in the file Ahead() begins.
    uint64_t Offset() const { return FOffset + FBegin; }

private:
    bool Fill();
    void Start();

    std::string FPath; // for the messages of errors
    int FFile = -1;
    std::unique_ptr<char[]> FBuffer;
    size_t FCapacity = 0;
    size_t FBegin = 0; // start of the next line
    size_t FEnd = 0; // end of the bytes read
    size_t FScanned = 0; // no line break lies between FBegin and this
    uint64_t FOffset = 0; // where in the file FBuffer begins
    bool FEndOfFile = false;
    bool FDone = false;
    bool FStarted = false;
    bool FStoppedBeforeEnd = false;
};
