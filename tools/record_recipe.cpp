// Writing master table records from their recipe.
#include "tools/record_recipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "data/record_schemas.h"
#include "tools/fld_writer.h"
#include "tools/recipe_lines.h"

namespace tools {

namespace {

// "name" or "name[index]".
struct field_ref_t {
    std::string name;
    std::uint32_t index = 0;
};

std::optional<field_ref_t> split_field(const std::string& word) {
    const std::size_t open = word.find('[');
    if (open == std::string::npos) return field_ref_t{word, 0};
    if (word.back() != ']' || open + 2 >= word.size()) return std::nullopt;
    const std::string digits = word.substr(open + 1, word.size() - open - 2);
    char* stop = nullptr;
    errno = 0;
    const unsigned long index = std::strtoul(digits.c_str(), &stop, 10);
    if (*stop != '\0' || errno != 0 || digits[0] == '-' || index > 0xFFFF) return std::nullopt;
    return field_ref_t{word.substr(0, open), static_cast<std::uint32_t>(index)};
}

const record_field_t* find_field(const record_schema_t& schema, const std::string& name) {
    for (const record_field_t* field : schema.fields)
        if (name == field->name) return field;
    return nullptr;
}

// A byte array field named without an index takes a text, zero-padded.
bool is_text(const record_field_t& field, const std::string& name) {
    return field.kind == field_kind_t::u8 && field.count > 1 && field.stride == 1 &&
           name.find('[') == std::string::npos;
}

// Writes `word` into `at` as the field's kind; false when it does not parse
// or fit.
bool put_value(field_kind_t kind, const std::string& word, std::uint8_t* at) {
    char* stop = nullptr;
    errno = 0;
    if (kind == field_kind_t::f32 || kind == field_kind_t::f64) {
        const double value = std::strtod(word.c_str(), &stop);
        if (word.empty() || *stop != '\0' || errno != 0) return false;
        if (kind == field_kind_t::f32)
            win::WriteLeFloat(at, static_cast<float>(value));
        else
            win::WriteLeDouble(at, value);
        return true;
    }
    if (kind == field_kind_t::u64) {
        const unsigned long long value = std::strtoull(word.c_str(), &stop, 0);
        if (word.empty() || word[0] == '-' || *stop != '\0' || errno != 0) return false;
        win::WriteLe64(at, value);
        return true;
    }
    const long long value = std::strtoll(word.c_str(), &stop, 0);
    if (word.empty() || *stop != '\0' || errno != 0) return false;
    const std::uint32_t bits = 8 * field_kind_size(kind);
    const long long lowest = -(1ll << (bits - 1));
    const long long highest = (1ll << bits) - 1;
    if (value < lowest || value > highest) return false;
    for (std::uint32_t k = 0; k < bits / 8; ++k)
        at[k] = static_cast<std::uint8_t>(value >> (8 * k));
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> WriteRecordRecipe(std::string_view text,
                                                           std::string& error) {
    std::vector<RecipeLine> lines;
    if (!SplitRecipe(text, &lines, error)) return std::nullopt;
    const record_schema_t* schema = nullptr;
    std::vector<std::uint8_t> records;
    bool in_record = false;
    for (const RecipeLine& line : lines) {
        const std::vector<std::string>& words = line.words;
        if (words[0] == "table") {
            if (schema != nullptr || words.size() != 2) {
                error = RecipeError(line, "one table command with a name comes first");
                return std::nullopt;
            }
            schema = find_record_schema(words[1]);
            if (schema == nullptr) {
                error = RecipeError(line, "unknown table " + words[1]);
                return std::nullopt;
            }
            continue;
        }
        if (schema == nullptr) {
            error = RecipeError(line, "the table command comes first");
            return std::nullopt;
        }
        if (words[0] == "record" && words.size() == 1) {
            records.resize(records.size() + schema->size);
            in_record = true;
            continue;
        }
        if (!in_record || words.size() != 2) {
            error = RecipeError(line, "expected a field and its value inside a record");
            return std::nullopt;
        }
        const std::optional<field_ref_t> ref = split_field(words[0]);
        const record_field_t* field = ref ? find_field(*schema, ref->name) : nullptr;
        if (field == nullptr || ref->index >= field->count) {
            error = RecipeError(line, "no field " + words[0] + " in " + schema->table);
            return std::nullopt;
        }
        std::uint8_t* at = records.data() + records.size() - schema->size + field->offset +
                           ref->index * field->stride;
        if (is_text(*field, words[0])) {
            const std::string& text = words[1];
            if (text.size() >= field->count) {
                error = RecipeError(line, "text too long for " + words[0]);
                return std::nullopt;
            }
            std::copy(text.begin(), text.end(), at);
            continue;
        }
        if (!put_value(field->kind, words[1], at)) {
            error = RecipeError(line, "bad value " + words[1] + " for " + words[0]);
            return std::nullopt;
        }
    }
    if (schema == nullptr) {
        error = "no table command";
        return std::nullopt;
    }
    return fld_write(fld_version_t::fld1, schema->size, records);
}

}  // namespace tools
