// The command language of sprite animations: one animation's command text
// compiled into 16-bit words (durations, frame lists with events and sounds,
// moves), with the animation's total duration and frame count.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Control words of the compiled stream; frame numbers lie below 0xFF00.
inline constexpr std::uint16_t kSpriteWordEnd = 0xFFFF;
inline constexpr std::uint16_t kSpriteWordDuration = 0xFFFE;
inline constexpr std::uint16_t kSpriteWordList = 0xFFFD;
inline constexpr std::uint16_t kSpriteWordMove = 0xFFFC;
inline constexpr std::uint16_t kSpriteWordListEnd = 0xFF01;
inline constexpr std::uint16_t kSpriteWordEvent = 0xFF03;
inline constexpr std::uint16_t kSpriteWordSound = 0xFF04;
inline constexpr std::uint16_t kSpriteFirstControlWord = 0xFF00;

inline constexpr std::uint16_t kSpriteDefaultDuration = 20;  // milliseconds

enum class SpriteCoordinates : std::int32_t { kSpa = 0, kSpx = 1 };

struct CompiledSpriteCommands {
    // The command words without the terminator; empty when the text was
    // discarded at an invalid character.
    std::vector<std::uint16_t> words;
    std::uint32_t total_duration = 0;  // milliseconds
    std::uint32_t frame_count = 0;
    bool discarded = false;
};

// Creates the sound named by a "(name)" item and returns its slot, or -1 when
// no sound was created (the item then writes nothing).
using SpriteSoundSlotFn = std::function<int(std::string_view name)>;

// Compiles one command text. `word_limit` bounds the words written (the
// file's command buffer); false when the text needs more, and the caller
// refuses the file.
bool CompileSpriteCommands(std::string_view text, SpriteCoordinates kind,
                           const SpriteSoundSlotFn& sound_slot, std::size_t word_limit,
                           CompiledSpriteCommands& out);
