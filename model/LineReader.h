#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Reads a list file line by line, in large blocks. A line ends at LF or at CR LF; any other CR
// is dropped; the end of the file ends the last line; a Ctrl-Z at the start of a line ends the
// file; a UTF-8 byte-order mark at the start of the file is skipped. Lines may be of any length.
class TLineReader {
public:
    // Opens the file; raises EInOutError.
    explicit TLineReader(const std::string& path);
    ~TLineReader();
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // The next line, valid until the next call; false at the end of the file. Raises EInOutError.
    bool ReadLine(std::string_view& line);

private:
    bool Fill();
    void SkipByteOrderMark();

    int FFile = -1;
    std::unique_ptr<char[]> FBuffer;
    size_t FCapacity = 0;
    size_t FBegin = 0; // start of the next line
    size_t FEnd = 0; // end of the bytes read
    size_t FScanned = 0; // no line break lies between FBegin and this
    bool FEndOfFile = false;
    bool FDone = false;
    bool FStarted = false;
    std::string FScratch; // a line with its lone CRs dropped
};
