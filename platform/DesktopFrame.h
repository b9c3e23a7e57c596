#pragma once

#include "Desktop.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// One message between copies of the program on the wire. Version 1 is 28 bytes, little-endian:
//   0  'L' 'M'        magic
//   2  u8             version (1)
//   3  u8             kind (TFrameKind)
//   4  u32            frame size in bytes (28)
//   8  u32            message number
//  12  u64            wParam
//  20  i64            lParam (the reply value in a reply frame)
// A connection carries one frame each way at most: a send gets one reply frame, a post none.
enum class TFrameKind : uint8_t { Send = 1, Post = 2, Reply = 3 };

struct TDesktopFrame {
    TFrameKind Kind = TFrameKind::Send;
    TMessage Message;
};

inline constexpr uint8_t kFrameVersion = 1;
inline constexpr size_t kFrameSize = 28;

std::array<uint8_t, kFrameSize> EncodeFrame(const TDesktopFrame& frame);

// The frame in exactly these bytes; nothing when they are not one well-formed frame.
std::optional<TDesktopFrame> DecodeFrame(const uint8_t* data, size_t size);

// False as soon as the bytes received so far cannot begin a well-formed frame, so a receiver
// can drop a bad peer without waiting for the rest.
bool IsFramePrefix(const uint8_t* data, size_t size);
