// The bytes tool's recipe: records of fixed size, written field by field at
// byte offsets or row by row under a layout.
#include "tools/bytes_recipe.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tools/code_page_932_text.h"
#include "tools/field_value.h"
#include "tools/recipe_lines.h"

namespace tools {
namespace {

// The record's bytes [offset, offset + size), or null with `error` set.
std::uint8_t* Field(std::vector<std::uint8_t>& record, const RecipeLine& line,
                    const std::string& offset_word, std::size_t size, std::string& error) {
    // The sum below is taken in std::size_t, after the test for a negative offset, so the cast
    // never turns -1 into a huge offset. A field may end exactly at the record's end: in an 8-byte
    // record an i32 at 4 passes (4 + 4 = 8) and one at 5 fails (9).
    const std::optional<std::int32_t> offset = ParseRecipeInteger(offset_word);
    if (!offset || *offset < 0 || static_cast<std::size_t>(*offset) + size > record.size()) {
        error = RecipeError(line, "offset outside the record: " + offset_word);
        return nullptr;
    }
    // Points into the record's own storage, so it is good only until the next record line
    // reassigns that vector.
    return record.data() + *offset;
}

// The records of fields at byte offsets.
std::optional<std::vector<std::uint8_t>> write_fields(const std::vector<RecipeLine>& lines,
                                                      std::string& error) {
    std::vector<std::uint8_t> out;
    // The record being filled. It joins `out` only when the next record line comes or the recipe
    // ends, so field offsets count from this record's start and not from the file's.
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
            // Stores the record that this line ends. At the first record line `record` is still
            // empty and nothing is added.
            out.insert(out.end(), record.begin(), record.end());
            // Zeroes every byte, so bytes that no field line names come out as 0 and nothing of
            // the previous record is carried over.
            record.assign(static_cast<std::size_t>(*size), 0);
            open = true;
            continue;
        }
        if (!open) {
            error = RecipeError(line, "a field before the first record");
            return std::nullopt;
        }
        if ((command == "i32" || command == "f32" || command == "u8") && w.size() == 3) {
            // The test above lets only three names through, so i32 can stand as the last case
            // without a check.
            const field_kind_t kind = command == "u8"    ? field_kind_t::u8
                                      : command == "f32" ? field_kind_t::f32
                                                         : field_kind_t::i32;
            std::uint8_t* at = Field(record, line, w[1], field_kind_size(kind), error);
            if (at == nullptr) return std::nullopt;
            if (!WriteFieldValue(kind, w[2], at)) {
                error = RecipeError(line, "bad value " + w[2]);
                return std::nullopt;
            }
            continue;
        }
        if (command == "text" && w.size() == 4) {
            const std::optional<std::int32_t> width = ParseRecipeInteger(w[2]);
            std::string narrow;
            // The width is compared with the converted bytes, not the UTF-8 ones, and one byte
            // must stay free for the terminator: a width of 8 takes at most 7 bytes, such as three
            // two-byte characters and one single-byte one.
            if (!width || *width <= 0 || !Utf8ToCodePage932(w[3], &narrow) ||
                narrow.size() >= static_cast<std::size_t>(*width)) {
                error = RecipeError(line, "the text does not fit its field: " + w[3]);
                return std::nullopt;
            }
            std::uint8_t* at = Field(record, line, w[1], static_cast<std::size_t>(*width), error);
            if (at == nullptr) return std::nullopt;
            // Copies the text's own bytes only; the terminator and the padding are the zeroes the
            // record was filled with.
            std::memcpy(at, narrow.data(), narrow.size());
            continue;
        }
        error = RecipeError(line, "unknown command or wrong word count: " + command);
        return std::nullopt;
    }
    // No record line follows the last record, so it is stored here. A recipe without lines gives
    // an empty file and no error.
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

// One column of a text table: a number of a field kind, or a text of a
// fixed number of bytes (kind u8, count the bytes).
struct column_t {
    field_kind_t kind = field_kind_t::u8;
    // Also tells texts from numbers: `kind` is read only when this is 0.
    std::uint32_t text_bytes = 0;  // 0: a number
    std::uint32_t size() const { return text_bytes != 0 ? text_bytes : field_kind_size(kind); }
};

// Number kinds must match the whole word; anything else has to be "text" followed by its byte
// count, so text16 gives {u8, 16}.
std::optional<column_t> parse_column(const std::string& word) {
    static constexpr std::pair<const char*, field_kind_t> kKinds[] = {
        {"u8", field_kind_t::u8},   {"i8", field_kind_t::i8},   {"u16", field_kind_t::u16},
        {"i16", field_kind_t::i16}, {"u32", field_kind_t::u32}, {"i32", field_kind_t::i32},
        {"u64", field_kind_t::u64}, {"f32", field_kind_t::f32}, {"f64", field_kind_t::f64},
    };
    for (const auto& [name, kind] : kKinds)
        if (word == name) return column_t{kind, 0};
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (word.rfind("text", 0) != 0) return std::nullopt;
    const std::optional<std::int32_t> bytes = ParseRecipeInteger(word.substr(4));
    // A column of 1 byte is allowed but holds only an empty text, as its one byte is the
    // terminator.
    if (!bytes || *bytes < 1 || *bytes > 0x10000) return std::nullopt;
    return column_t{field_kind_t::u8, static_cast<std::uint32_t>(*bytes)};
}

// The records of a text table: its layout line, then one row per record.
std::optional<std::vector<std::uint8_t>> write_rows(const std::vector<RecipeLine>& lines,
                                                    std::string& error) {
    std::vector<column_t> columns;
    std::uint32_t record_size = 0;
    // Starts at 1 to skip the word "layout". The caller has checked that lines[0] exists and
    // begins with it.
    for (std::size_t i = 1; i < lines[0].words.size(); ++i) {
        const std::optional<column_t> column = parse_column(lines[0].words[i]);
        if (!column) {
            error = RecipeError(lines[0], "unknown column " + lines[0].words[i]);
            return std::nullopt;
        }
        columns.push_back(*column);
        // Columns are packed without alignment padding: u16 text8 f32 makes records of 2 + 8 + 4 =
        // 14 bytes.
        record_size += column->size();
    }
    if (columns.empty()) {
        error = RecipeError(lines[0], "a layout needs at least one column");
        return std::nullopt;
    }
    std::vector<std::uint8_t> records;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const RecipeLine& line = lines[l];
        // The word "row" counts too, so three columns need four words. With this settled, words[c
        // + 1] below is always in range.
        if (line.words[0] != "row" || line.words.size() != columns.size() + 1) {
            error =
                RecipeError(line, "expected row and " + std::to_string(columns.size()) + " values");
            return std::nullopt;
        }
        // Kept as an index because the resize may move the bytes, which would leave a pointer
        // dangling. The resize also zero-fills the new record, and that gives texts their
        // terminator and padding.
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
            } else if (!WriteFieldValue(columns[c].kind, word, records.data() + at)) {
                error = RecipeError(line, "bad value " + word);
                return std::nullopt;
            }
            // Moves on by the column's full width, not by the length of the text, so later columns
            // keep their places.
            at += columns[c].size();
        }
    }
    return records;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> WriteBytesRecipe(std::string_view text,
                                                          std::string& error) {
    std::vector<RecipeLine> lines;
    if (!SplitRecipe(text, &lines, error)) return std::nullopt;
    // The first line alone picks the form, and the two cannot be mixed. An empty recipe has no
    // first line to look at and goes to write_fields, which returns no bytes.
    if (!lines.empty() && lines[0].words[0] == "layout") return write_rows(lines, error);
    return write_fields(lines, error);
}

}  // namespace tools
