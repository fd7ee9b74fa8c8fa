// Writing master table records from their recipe.
#include "tools/record_recipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "data/record_schemas.h"
#include "tools/code_page_932_text.h"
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

// One column of a text table: a number of a field kind, or a text of a
// fixed number of bytes (kind u8, count the bytes).
struct column_t {
    field_kind_t kind = field_kind_t::u8;
    std::uint32_t text_bytes = 0;  // 0: a number
    std::uint32_t size() const { return text_bytes != 0 ? text_bytes : field_kind_size(kind); }
};

std::optional<column_t> parse_column(const std::string& word) {
    static constexpr std::pair<const char*, field_kind_t> kKinds[] = {
        {"u8", field_kind_t::u8},   {"i8", field_kind_t::i8},   {"u16", field_kind_t::u16},
        {"i16", field_kind_t::i16}, {"u32", field_kind_t::u32}, {"i32", field_kind_t::i32},
        {"u64", field_kind_t::u64}, {"f32", field_kind_t::f32}, {"f64", field_kind_t::f64},
    };
    for (const auto& [name, kind] : kKinds)
        if (word == name) return column_t{kind, 0};
    if (word.rfind("text", 0) != 0) return std::nullopt;
    const std::optional<std::int32_t> bytes = ParseRecipeInteger(word.substr(4));
    if (!bytes || *bytes < 1 || *bytes > 0x10000) return std::nullopt;
    return column_t{field_kind_t::u8, static_cast<std::uint32_t>(*bytes)};
}

// The records of a text table: its layout line, then one row per record.
std::optional<std::vector<std::uint8_t>> write_rows(const std::vector<RecipeLine>& lines,
                                                    std::string& error) {
    std::vector<column_t> columns;
    std::uint32_t record_size = 0;
    for (std::size_t i = 1; i < lines[0].words.size(); ++i) {
        const std::optional<column_t> column = parse_column(lines[0].words[i]);
        if (!column) {
            error = RecipeError(lines[0], "unknown column " + lines[0].words[i]);
            return std::nullopt;
        }
        columns.push_back(*column);
        record_size += column->size();
    }
    if (columns.empty()) {
        error = RecipeError(lines[0], "a layout needs at least one column");
        return std::nullopt;
    }
    std::vector<std::uint8_t> records;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const RecipeLine& line = lines[l];
        if (line.words[0] != "row" || line.words.size() != columns.size() + 1) {
            error =
                RecipeError(line, "expected row and " + std::to_string(columns.size()) + " values");
            return std::nullopt;
        }
        std::size_t at = records.size();
        records.resize(records.size() + record_size);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string& word = line.words[c + 1];
            if (columns[c].text_bytes != 0) {
                std::string text;
                if (!Utf8ToCodePage932(word, &text) || text.size() >= columns[c].text_bytes) {
                    error = RecipeError(line, "text does not fit its column: " + word);
                    return std::nullopt;
                }
                std::copy(text.begin(), text.end(), records.begin() + at);
            } else if (!put_value(columns[c].kind, word, records.data() + at)) {
                error = RecipeError(line, "bad value " + word);
                return std::nullopt;
            }
            at += columns[c].size();
        }
    }
    return records;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> WriteRecordRecipe(std::string_view text,
                                                           std::string& error) {
    std::vector<RecipeLine> lines;
    if (!SplitRecipe(text, &lines, error)) return std::nullopt;
    if (!lines.empty() && lines[0].words[0] == "layout") return write_rows(lines, error);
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
