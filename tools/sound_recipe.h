// Sound recipes: the plain text description (see tools/recipe_lines.h) the
// sound tool renders. The sounds follow one another in recipe order:
//   rate <samples per second>            8000 to 96000, before any sound
//                                        (default 22050)
//   volume <0 to 1>                      peak of the sounds that follow
//                                        (default 0.5)
//   wave sine|square|triangle|saw        waveform of the tones that follow
//                                        (default sine)
//   envelope <attack ms> <decay ms> <sustain 0 to 1> <release ms>
//                                        of the tones that follow
//                                        (default 0 0 1 0: none)
//   tone <frequency Hz> <length ms> [<end frequency Hz>]
//   click <length ms>                    a burst of noise that falls away
//   rest <length ms>                     silence
// Frequencies lie above 0 and at most half the rate; lengths 0 to 60000 ms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct RenderedSound {
    std::uint32_t rate = 22050;
    std::vector<std::int16_t> samples;  // mono
};

// The rendered sound, or nothing with `error` naming the first bad line.
std::optional<RenderedSound> RenderSoundRecipe(std::string_view text, std::string& error);

}  // namespace tools
