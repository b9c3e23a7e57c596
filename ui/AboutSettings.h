#pragma once

// The maker's details that the About box shows, set for the build in this one place. The address
// that a click opens is kept apart from the text shown, so the label may read shorter.
namespace AboutSettings {
inline constexpr const char* kCopyrightNotice = "Copyright (c) 2026 Quorvel";
inline constexpr const char* kWebAddressShown = "www.quorvel.example";
inline constexpr const char* kWebAddressOpened = "https://www.quorvel.example/listamo/";
} // namespace AboutSettings
