// Text markup: the builder that turns a message template into a message by
// filling its placeholders with coloured names, numbers and texts; the
// reduction of the message window's control tags; the names of pad buttons
// and keys shown in help texts; and the wide formatting helpers.
//
// A colour tag is "[rrggbb]" (hexadecimal red, green, blue); "[]" ends the
// coloured run. The text drawing of the graphics layer interprets them.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "core/basic_string.h"

namespace vessik::data {

// The colours that names are put in with, shared with the battle actions.
inline constexpr const wchar_t* kColourLeadUnit = L"[80ffff]";  // units 10, 20 and 30
inline constexpr const wchar_t* kColourUnit = L"[ff8000]";      // every other unit
inline constexpr const wchar_t* kColourTrap = L"[40ff40]";
inline constexpr const wchar_t* kColourSkill = L"[ff80ff]";
inline constexpr const wchar_t* kColourItem = L"[ffff40]";
inline constexpr const wchar_t* kColourEnd = L"[]";

// Placeholder slots of a template and the tag each one replaces.
enum text_slot_t : int {
    kSlotUnit = 0,    // "<unit>"
    kSlotSkill = 1,   // "<skill>"
    kSlotItem = 2,    // "<item>", then "<item2>" for every later item
    kSlotItem2 = 3,   // "<item2>"
    kSlotTrap = 4,    // "<trap>"
    kSlotNumber = 5,  // "<num>"
    kSlotText = 6,    // "<str>"
    kSlotColour = 7,  // "<col>"
};

// Builds a message from a template. Every operation returns the builder, so
// that calls chain; a slot outside 0..7 or a name of no known band leaves the
// text as it is. Names come from group 1 of the text table; an absent name
// puts the empty text (still coloured when a colour applies).
class text_builder_t {
public:
    text_builder_t() = default;
    explicit text_builder_t(std::wstring text) : text_(std::move(text)) {}

    // Replaces every tag of `slot` with `text` (null: empty), or with colour,
    // text and "[]" when a colour is given (cut at 4095 characters). Dollar
    // sequences in the replacement are expanded as in a regular-expression
    // replacement: "$&" inserts the tag, "$$" one dollar sign. The first call
    // for slot 2 fills "<item>"; every later one "<item2>".
    text_builder_t& set_slot(int slot, const wchar_t* text, const wchar_t* colour = nullptr);
    // The same for a narrow text (thread code page).
    text_builder_t& set_text(int slot, const basic_string_t<char>& text,
                             const wchar_t* colour = nullptr);
    text_builder_t& set_unit(std::int32_t id, const wchar_t* colour);
    // The unit's name in kColourLeadUnit for ids 10, 20 and 30, else
    // kColourUnit.
    text_builder_t& set_unit_by_kind(std::int32_t id);
    // The name of a game id into the slot of its band (the id's top byte):
    // 0x00 a unit, 0x01 a trap, 0x02..0x08 an item, 0x10 and 0x12 a skill.
    text_builder_t& set_name(std::int32_t id);
    text_builder_t& set_skill(std::int32_t id);
    text_builder_t& set_number(std::int32_t number);
    text_builder_t& set_colour(const wchar_t* colour);

    // The built text in the thread's code page.
    basic_string_t<char> to_text() const;
    const std::wstring& text() const { return text_; }
    std::int32_t item_count() const { return item_count_; }

private:
    std::wstring text_;
    std::int32_t item_count_ = 0;
};

// Steps of the template reduction: "<w…>" tags keep their content, tags of
// one of the letters d, s, w, i with at most one further character ("<d>",
// "<s2>") go; placeholders stay.
std::wstring reduce_markup(const std::wstring& text);

// The name of pad button `index`: kind 1 the numbered names (buttons 0..19),
// kind 2 the XInput names (0..9), kind 0 the numbered names when the input
// layer has a DirectInput pad that is not an XInput pad, else the XInput
// names. Any other kind or an index outside the table gives the index in
// decimal; index -1 the empty text.
basic_string_t<char> input_key_name(std::int32_t index, std::int32_t kind);

// The name of a keyboard key (a Windows virtual-key code) without any white
// space.
basic_string_t<char> key_name_compact(int virtual_key);

// The wide form of a zero-terminated narrow text; null gives "".
std::wstring text_from_cstr(const char* text);

// Formatting with the printf rules of Windows into a caller's buffer of
// `count` wide characters. A longer result is cut to count - 1 characters;
// the buffer always ends with a zero. Returns the number of characters
// written, or -1 when there is no buffer, no room or no format.
int vformat_wide(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list arguments);
// The same into buffers of 4096 and 64 wide characters.
int format_wide_4096(wchar_t* buffer, const wchar_t* format, ...);
int format_wide_64(wchar_t* buffer, const wchar_t* format, ...);

}  // namespace vessik::data
