// The shape the recipe commands share: read a recipe file, turn it into the
// bytes of an output file, write them, and report failures on standard error
// in the form "<tool>: <recipe>: <message>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Turns the recipe text into the output's bytes, or nothing with `error` set.
using RecipeConverter = std::optional<std::vector<std::uint8_t>> (*)(std::string_view text,
                                                                     std::string& error);

// main() of a command "<tool> <recipe> <output>": 0 on success, 1 on a
// failure, 2 on wrong arguments.
int RunRecipeCommand(const char* tool, int argc, char** argv, RecipeConverter convert);

}  // namespace tools
