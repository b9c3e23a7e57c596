/*
 * Packs a message into a fixed 28-byte frame and unpacks it again. The bytes are placed by
 * shifting, so the result does not depend on the machine's byte order. DecodeFrame leaves the
 * header checks to IsFramePrefix, which also judges frames that are still arriving.
 */
#include "DesktopFrame.h"

#include <algorithm>

namespace {

constexpr uint8_t kMagic0 = 'L';
constexpr uint8_t kMagic1 = 'M';

template <class T> void put(uint8_t* at, T value)
{
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <class T> T get(const uint8_t* at)
{
    std::make_unsigned_t<T> bits = 0;
    // Each byte is widened before the shift, since the top byte of a 64-bit value moves by 56
    // bits.
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::make_unsigned_t<T>>(at[i]) << (8 * i);
    return static_cast<T>(bits);
}

bool validKind(uint8_t kind)
{
    // This holds only while the kinds are numbered without gaps.
    return kind >= static_cast<uint8_t>(TFrameKind::Send) && kind <= static_cast<uint8_t>(TFrameKind::Reply);
}

} // namespace

std::array<uint8_t, kFrameSize> EncodeFrame(const TDesktopFrame& frame)
{
    std::array<uint8_t, kFrameSize> bytes {};
    bytes[0] = kMagic0;
    bytes[1] = kMagic1;
    bytes[2] = kFrameVersion;
    bytes[3] = static_cast<uint8_t>(frame.Kind);
    put<uint32_t>(&bytes[4], kFrameSize);
    put<uint32_t>(&bytes[8], frame.Message.Msg);
    put<uint64_t>(&bytes[12], frame.Message.WParam);
    put<int64_t>(&bytes[20], frame.Message.LParam);
    return bytes;
}

bool IsFramePrefix(const uint8_t* data, size_t size)
{
    // Each check waits until its bytes have arrived, so zero bytes pass, the kind counts from 4
    // bytes on and the frame size from 8.
    if (size > kFrameSize)
        return false;
    const uint8_t header[] = { kMagic0, kMagic1, kFrameVersion };
    if (!std::equal(data, data + std::min(size, sizeof header), header))
        return false;
    if (size > 3 && !validKind(data[3]))
        return false;
    if (size >= 8 && get<uint32_t>(data + 4) != kFrameSize)
        return false;
    return true;
}

std::optional<TDesktopFrame> DecodeFrame(const uint8_t* data, size_t size)
{
    if (size != kFrameSize || !IsFramePrefix(data, size))
        return std::nullopt;
    TDesktopFrame frame;
    // The kind was checked above, so the cast gives a named value.
    frame.Kind = static_cast<TFrameKind>(data[3]);
    frame.Message.Msg = get<uint32_t>(data + 8);
    frame.Message.WParam = get<uint64_t>(data + 12);
    frame.Message.LParam = get<int64_t>(data + 20);
    return frame;
}
