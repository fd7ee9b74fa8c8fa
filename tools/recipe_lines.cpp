// Splitting recipe texts into commands and reading their numbers.
#include "tools/recipe_lines.h"

#include <charconv>
#include <cmath>

namespace tools {

// Cuts a recipe into numbered lines of words and reads single words as numbers, for the recipe
// readers to build on. Each line kept has at least one word, which lets callers use words[0]
// unchecked.
bool SplitRecipe(std::string_view text, std::vector<RecipeLine>* lines, std::string& error) {
    lines->clear();
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so messages give the line number an
        // editor shows.
        ++number;
        RecipeLine parsed{number, {}};
        // Treating '\r' as a blank lets files with CRLF line ends read the same.
        std::size_t at = line.find_first_not_of(" \t\r");
        if (at == std::string_view::npos || line[at] == '#') continue;
        while (at < line.size()) {
            const char c = line[at];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++at;
            } else if (c == '"') {
                // A quote opens a quoted word only at the start of a word: a"b c" splits into a"b
                // and c". An empty pair of quotes gives an empty word.
                const std::size_t close = line.find('"', at + 1);
                if (close == std::string_view::npos) {
                    error = RecipeError(parsed, "unclosed quote");
                    return false;
                }
                parsed.words.emplace_back(line.substr(at + 1, close - at - 1));
                at = close + 1;
            } else {
                const std::size_t stop = line.find_first_of(" \t\r", at);
                parsed.words.emplace_back(line.substr(at, stop - at));
                at = stop == std::string_view::npos ? line.size() : stop;
            }
        }
        lines->push_back(std::move(parsed));
    }
    return true;
}

std::string RecipeError(const RecipeLine& line, std::string_view message) {
    return "line " + std::to_string(line.number) + ": " + std::string(message);
}

std::optional<double> ParseRecipeNumber(const std::string& word) {
    double value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, code] = std::from_chars(word.data(), end, value);
    // from_chars accepts "inf" and "nan", hence the isfinite test; the stop test refuses trailing
    // text such as "12px".
    if (code != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseRecipeInteger(const std::string& word) {
    std::int32_t value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, code] = std::from_chars(word.data(), end, value);
    // A value beyond 32 bits, such as 3000000000, sets the code and is refused rather than
    // wrapped.
    if (code != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace tools
