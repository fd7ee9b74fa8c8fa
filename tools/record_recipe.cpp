// Writing master table records from their recipe.
#include "tools/record_recipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "data/records/record_schemas.h"
#include "tools/field_value.h"
#include "tools/fld_writer.h"
#include "tools/recipe_lines.h"

namespace tools {

namespace {

// "name" or "name[index]".
struct field_ref_t {
    std::string name;
    // Stays 0 for a plain name, so a single field and the first element of a repeated one are
    // addressed alike.
    std::uint32_t index = 0;
};

std::optional<field_ref_t> split_field(const std::string& word) {
    const std::size_t open = word.find('[');
    if (open == std::string::npos) return field_ref_t{word, 0};
    // The second test refuses empty brackets: "hp[]" has its '[' at 2 and size 4, and 2 + 2 >= 4.
    // "hp[3]" has size 5 and gives the digits "3".
    if (word.back() != ']' || open + 2 >= word.size()) return std::nullopt;
    const std::string digits = word.substr(open + 1, word.size() - open - 2);
    char* stop = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const unsigned long index = std::strtoul(digits.c_str(), &stop, 10);
    // strtoul negates a number with a minus sign instead of refusing it, so the sign is tested
    // separately.
    if (*stop != '\0' || errno != 0 || digits[0] == '-' || index > 0xFFFF) return std::nullopt;
    return field_ref_t{word.substr(0, open), static_cast<std::uint32_t>(index)};
}

const record_field_t* find_field(const record_schema_t& schema, const std::string& name) {
    for (const record_field_t* field : schema.fields)
        if (name == field->name) return field;
    // Null tells the caller that the name is unknown in this table.
    return nullptr;
}

// A byte array field named without an index takes a text, zero-padded.
bool is_text(const record_field_t& field, const std::string& name) {
    // The name must be the word as written in the recipe: split_field gives index 0 for both "x"
    // and "x[0]", and the bracket is what tells a text from a single byte.
    return field.kind == field_kind_t::u8 && field.count > 1 && field.stride == 1 &&
           name.find('[') == std::string::npos;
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
            // A second table would change the record size while records of the first are already
            // stored.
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
        // With a second word the line is read as a field assignment instead.
        if (words[0] == "record" && words.size() == 1) {
            // The added bytes are zero, so fields left unset read as 0. The current record is the
            // last schema->size bytes of the buffer.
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
        // The index must stay below the count, as it goes straight into the address below.
        if (field == nullptr || ref->index >= field->count) {
            error = RecipeError(line, "no field " + words[0] + " in " + schema->table);
            return std::nullopt;
        }
        // Worked out anew for each line, since starting a record may move the buffer. With 64
        // bytes stored, a record size of 32, offset 8, stride 4 and index 2 this is byte 64 - 32 +
        // 8 + 8 = 48.
        std::uint8_t* at = records.data() + records.size() - schema->size + field->offset +
                           ref->index * field->stride;
        if (is_text(*field, words[0])) {
            const std::string& text = words[1];
            // Equal length is refused too, so an 8-byte field takes at most 7 characters and a new
            // record keeps a zero after them.
            if (text.size() >= field->count) {
                error = RecipeError(line, "text too long for " + words[0]);
                return std::nullopt;
            }
            std::copy(text.begin(), text.end(), at);
            continue;
        }
        if (!WriteFieldValue(field->kind, words[1], at)) {
            error = RecipeError(line, "bad value " + words[1] + " for " + words[0]);
            return std::nullopt;
        }
    }
    // Reached without a table when the recipe holds nothing but blank and comment lines.
    if (schema == nullptr) {
        error = "no table command";
        return std::nullopt;
    }
    return fld_write(fld_version_t::fld1, schema->size, records);
}

}  // namespace tools
