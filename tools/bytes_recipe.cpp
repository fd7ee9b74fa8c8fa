// The bytes tool's recipe: records of fixed size, fields at byte offsets.
#include "tools/bytes_recipe.h"

#include <cstring>
#include <exception>
#include <string>

#include "tools/code_page_932_text.h"
#include "tools/recipe_lines.h"

namespace tools {
namespace {

// The record's bytes [offset, offset + size), or null with `error` set.
std::uint8_t* Field(std::vector<std::uint8_t>& record, const RecipeLine& line,
                    const std::string& offset_word, std::size_t size, std::string& error) {
    const std::optional<std::int32_t> offset = ParseRecipeInteger(offset_word);
    if (!offset || *offset < 0 || static_cast<std::size_t>(*offset) + size > record.size()) {
        error = RecipeError(line, "offset outside the record: " + offset_word);
        return nullptr;
    }
    return record.data() + *offset;
}

// A decimal integer (signed) or a 0x hexadecimal one (any 32-bit pattern).
std::optional<std::int32_t> ParseInteger(const std::string& word) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        std::size_t used = 0;
        try {
            const unsigned long long value = std::stoull(word.substr(2), &used, 16);
            if (used != word.size() - 2 || value > 0xFFFFFFFFull) return std::nullopt;
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return ParseRecipeInteger(word);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> WriteBytesRecipe(std::string_view text,
                                                          std::string& error) {
    std::vector<RecipeLine> lines;
    if (!SplitRecipe(text, &lines, error)) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> record;
    bool open = false;
    for (const RecipeLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string& command = w[0];
        if (command == "record" && w.size() == 2) {
            const std::optional<std::int32_t> size = ParseRecipeInteger(w[1]);
            if (!size || *size <= 0) {
                error = RecipeError(line, "a record size must be positive");
                return std::nullopt;
            }
            out.insert(out.end(), record.begin(), record.end());
            record.assign(static_cast<std::size_t>(*size), 0);
            open = true;
            continue;
        }
        if (!open) {
            error = RecipeError(line, "a field before the first record");
            return std::nullopt;
        }
        if ((command == "i32" || command == "f32" || command == "u8") && w.size() == 3) {
            const std::size_t size = command == "u8" ? 1 : 4;
            std::uint8_t* at = Field(record, line, w[1], size, error);
            if (at == nullptr) return std::nullopt;
            if (command == "f32") {
                const std::optional<double> value = ParseRecipeNumber(w[2]);
                if (!value) {
                    error = RecipeError(line, "not a number: " + w[2]);
                    return std::nullopt;
                }
                const auto f = static_cast<float>(*value);
                std::uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                PutU32(at, bits);
                continue;
            }
            const std::optional<std::int32_t> value = ParseInteger(w[2]);
            if (!value) {
                error = RecipeError(line, "not an integer: " + w[2]);
                return std::nullopt;
            }
            if (command == "u8")
                *at = static_cast<std::uint8_t>(*value);
            else
                PutU32(at, static_cast<std::uint32_t>(*value));
            continue;
        }
        if (command == "text" && w.size() == 4) {
            const std::optional<std::int32_t> width = ParseRecipeInteger(w[2]);
            std::string narrow;
            if (!width || *width <= 0 || !Utf8ToCodePage932(w[3], &narrow) ||
                narrow.size() >= static_cast<std::size_t>(*width)) {
                error = RecipeError(line, "the text does not fit its field: " + w[3]);
                return std::nullopt;
            }
            std::uint8_t* at = Field(record, line, w[1], static_cast<std::size_t>(*width), error);
            if (at == nullptr) return std::nullopt;
            std::memcpy(at, narrow.data(), narrow.size());
            continue;
        }
        error = RecipeError(line, "unknown command or wrong word count: " + command);
        return std::nullopt;
    }
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

}  // namespace tools
