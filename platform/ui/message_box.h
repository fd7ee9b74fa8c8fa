// Message boxes over the window system's message box. Without a display the
// box answers its default button.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbDefButton2 = 0x100;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Shows text with caption (narrow code-page texts); the answer's id.
int MessageBoxA(const char* text, const char* caption, std::uint32_t type);

}  // namespace ui
