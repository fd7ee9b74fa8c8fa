// The plain text form of the content tools' recipes: one command per line,
// words separated by blanks, a word in double quotes may hold blanks, and a
// line whose first word starts with '#' is a comment (words such as the
// colour "#ff8000" may start with '#' further on).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct RecipeLine {
    int number = 0;  // 1-based line number in the recipe text
    std::vector<std::string> words;
};

// The lines of `text` that hold a command; false with `error` set when a
// quoted word is not closed.
bool SplitRecipe(std::string_view text, std::vector<RecipeLine>* lines, std::string& error);

// "line <number>: <message>", the form every recipe error takes.
std::string RecipeError(const RecipeLine& line, std::string_view message);

// Whole-word numbers; nothing when the word has anything else in it.
std::optional<double> ParseRecipeNumber(const std::string& word);
std::optional<std::int32_t> ParseRecipeInteger(const std::string& word);

}  // namespace tools
