/*
 * Checks the fixed byte layout of the frames that carry desktop messages. Frames are encoded and
 * decoded again, compared with bytes written out by hand, and damaged one byte at a time.
 * DecodeFrame has to take exactly one whole frame, while IsFramePrefix also takes an unfinished
 * one, so that a bad start can be told before the rest has come.
 */
#include "DesktopFrame.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(DesktopFrame, RoundTripsEveryKindAndTheExtremeValues)
{
    const TDesktopFrame frames[] = {
        { TFrameKind::Send, { WM_TRAYPROBE, 0, 0 } },
        { TFrameKind::Post, { WM_TRAYSHOW, 0, 0 } },
        { TFrameKind::Send, { WM_TRAYCMDLINE, 0xC123, 0 } },
        { TFrameKind::Reply,
            { 0xFFFFFFFF, std::numeric_limits<uint64_t>::max(), std::numeric_limits<int64_t>::min() } },
        { TFrameKind::Reply, { WM_TRAYPROBE, 0, PROBE_REPLY } },
        { TFrameKind::Send, { 1, 0x0102030405060708, -1 } },
    };
    for (const auto& frame : frames) {
        const auto bytes = EncodeFrame(frame);
        const auto decoded = DecodeFrame(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->Kind, frame.Kind);
        EXPECT_EQ(decoded->Message.Msg, frame.Message.Msg);
        EXPECT_EQ(decoded->Message.WParam, frame.Message.WParam);
        EXPECT_EQ(decoded->Message.LParam, frame.Message.LParam);
        // The loop runs from no bytes at all to the whole frame, and each length must still count
        // as a good start.
        for (size_t size = 0; size <= bytes.size(); ++size)
            EXPECT_TRUE(IsFramePrefix(bytes.data(), size)) << size;
    }
}

TEST(DesktopFrame, TheLayoutIsLittleEndianAndFixed)
{
    const auto bytes = EncodeFrame({ TFrameKind::Send, { 0x8065, 0x0102, -2 } });
    // The 28 is the length of the whole frame: 8 bytes of header, 4 of message, 8 of WParam and 8
    // of LParam. The -2 is written in two's complement, as FE followed by seven FF.
    const uint8_t expected[kFrameSize] = { 'L', 'M', 1, 1, 28, 0, 0, 0, 0x65, 0x80, 0, 0, 0x02, 0x01, 0, 0, 0,
        0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
}

TEST(DesktopFrame, RejectsWhatIsNotExactlyOneWellFormedFrame)
{
    const auto good = EncodeFrame({ TFrameKind::Send, { WM_TRAYPROBE, 0, 0 } });
    // The size can be judged only when its four bytes are there, so a wrong byte at offset 4 shows
    // from a prefix of 8, not of 5.
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        size_t badFrom; // the shortest prefix already known to be bad
    } corruptions[] = {
        { "magic", 0, 'X', 1 },
        { "magic", 1, 'm', 2 },
        { "version 0", 2, 0, 3 },
        { "version 2", 2, 2, 3 },
        { "kind 0", 3, 0, 4 },
        { "kind 4", 3, 4, 4 },
        { "size too small", 4, 27, 8 },
        { "size huge", 7, 0x7F, 8 },
    };
    for (const auto& c : corruptions) {
        auto bytes = good;
        bytes[c.at] = c.value;
        EXPECT_FALSE(DecodeFrame(bytes.data(), bytes.size())) << c.what;
        // One byte earlier the damage must not show yet, which fixes the exact length at which a
        // frame is given up.
        EXPECT_TRUE(IsFramePrefix(bytes.data(), c.badFrom - 1)) << c.what;
        EXPECT_FALSE(IsFramePrefix(bytes.data(), c.badFrom)) << c.what;
    }
    // A frame short of its last byte is still a good prefix, but not a frame.
    EXPECT_FALSE(DecodeFrame(good.data(), good.size() - 1));
    std::array<uint8_t, kFrameSize + 1> longer {};
    // A good frame with one byte behind it is refused by both functions, so two frames run
    // together are not taken for one.
    std::copy(good.begin(), good.end(), longer.begin());
    EXPECT_FALSE(DecodeFrame(longer.data(), longer.size()));
    EXPECT_FALSE(IsFramePrefix(longer.data(), longer.size()));
    EXPECT_FALSE(DecodeFrame(nullptr, 0));
}

} // namespace
