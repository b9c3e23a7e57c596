// The frame a receiver reads from a peer it does not trust: decoding takes exactly the frames
// that encoding makes, and the prefix check never turns away the start of a good frame nor lets
// a bad one run on.
#include "DesktopFrame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto frame = DecodeFrame(data, size);
    if (frame) {
        if (size != kFrameSize || frame->Kind < TFrameKind::Send || frame->Kind > TFrameKind::Reply)
            std::abort();
        const auto bytes = EncodeFrame(*frame);
        if (std::memcmp(bytes.data(), data, size) != 0)
            std::abort();
    }
    // The receiver checks each prefix as bytes arrive: once one is refused, no longer one is
    // taken, and every prefix of a good frame passes.
    bool refused = false;
    for (size_t length = 0; length <= size; ++length) {
        const bool prefix = IsFramePrefix(data, length);
        if (refused && prefix)
            std::abort();
        if (frame && !prefix)
            std::abort();
        refused = !prefix;
    }
    if (!IsFramePrefix(data, size) && frame)
        std::abort();
    return 0;
}
