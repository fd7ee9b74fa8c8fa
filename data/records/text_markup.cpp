// The text builder, markup reduction, pad and key names and wide formatting.
#include "data/records/text_markup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "audio_input/di_application.h"
#include "audio_input/key_names.h"
#include "core/basic_string_ops.h"
#include "core/regex.h"
#include "core/text_conversion.h"
#include "data/records/text_table.h"
#include "platform/win/code_page.h"
#include "platform/win/format.h"

namespace vessik::data {
namespace {

// Fills the tags of message templates and supplies the names and formatted strings that go into
// them. The builder's setters all end in set_slot, which rewrites the builder's own text, so the
// order of calls matters: what one call puts in is searched by the next. Object names are narrow
// texts from the text table, which itself uses reduce_markup before it hands a template to a
// builder. The pad names, key names and bounded formatters work without a builder and keep no
// state beyond tables made on first use.
constexpr int kSlotCount = 8;
constexpr std::size_t kReplacementBuffer = 4096;

// Each slot's tag, matched literally.
const std::wregex& slot_tag(int slot) {
    // The order must follow text_slot_t, because the slot number is the index. The expressions are
    // compiled once, on the first call. The index is not checked here; set_slot tests the range
    // before it asks.
    static const std::array<std::wregex, kSlotCount> tags = {
        std::wregex(L"<unit>"),  std::wregex(L"<skill>"), std::wregex(L"<item>"),
        std::wregex(L"<item2>"), std::wregex(L"<trap>"),  std::wregex(L"<num>"),
        std::wregex(L"<str>"),   std::wregex(L"<col>"),
    };
    return tags[static_cast<std::size_t>(slot)];
}

// Gives a reference into the text table, valid until the table is unloaded; the call may be the
// one that loads the file.
const basic_string_t<char>& name_of(std::int32_t id) {
    return text_table().get(1, id);
}

// Pad button names as narrow texts, made on first use.
const std::vector<basic_string_t<char>>& numbered_pad_names() {
    static const std::vector<basic_string_t<char>> names = [] {
        static const char* const kNames[] = {
            "①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩",
            "⑪", "⑫", "⑬", "⑭", "⑮", "⑯", "⑰", "⑱", "⑲", "⑳",
        };
        std::vector<basic_string_t<char>> out;
        for (const char* name : kNames) out.emplace_back(name, -1);
        return out;
    }();
    return names;
}

const std::vector<basic_string_t<char>>& xinput_pad_names() {
    static const std::vector<basic_string_t<char>> names = [] {
        static const char* const kNames[] = {
            "[67ff00]Ａ[]", "[ff4200]Ｂ[]", "[00bdff]Ｘ[]", "[ffff00]Ｙ[]",   "LB",
            "RB",           "Back",         "Start",        "左アナログ押込", "右アナログ押込",
        };
        std::vector<basic_string_t<char>> out;
        for (const char* name : kNames) out.emplace_back(name, -1);
        return out;
    }();
    return names;
}

// True when the input layer has a pad open through DirectInput that is not
// an XInput pad.
bool direct_input_pad_open() {
    // Held until the return, so that the instance pointer and the two questions asked through it
    // are covered by one lock.
    std::lock_guard guard(DIApplication::Lock());
    const DIApplication* input = DIApplication::Instance();
    return input != nullptr && input->has_joystick() && input->xinput() == nullptr;
}

}  // namespace

text_builder_t& text_builder_t::set_slot(int slot, const wchar_t* text, const wchar_t* colour) {
    if (slot < 0 || slot >= kSlotCount) return *this;
    if (text == nullptr) text = L"";
    std::wstring replacement;
    if (colour != nullptr) {
        std::array<wchar_t, kReplacementBuffer> buffer{};
        const int written = format_wide_4096(buffer.data(), L"%s%s[]", colour, text);
        // A result of 0 or -1 leaves the replacement empty, so the tag is then simply taken out.
        if (written > 0) replacement.assign(buffer.data(), static_cast<std::size_t>(written));
    } else {
        replacement = text;
    }
    // Calls for slot 2 are counted whether or not the text holds the tag. The second item fills
    // every "<item2>" at once, so a third normally finds no tag left and changes nothing.
    if (slot == kSlotItem && item_count_++ != 0) slot = kSlotItem2;
    text_ = std::regex_replace(text_, slot_tag(slot), replacement);
    return *this;
}

text_builder_t& text_builder_t::set_text(int slot, const basic_string_t<char>& text,
                                         const wchar_t* colour) {
    return set_slot(slot, to_wstring(text).c_str(), colour);
}

text_builder_t& text_builder_t::set_unit(std::int32_t id, const wchar_t* colour) {
    return set_text(kSlotUnit, name_of(id), colour);
}

text_builder_t& text_builder_t::set_unit_by_kind(std::int32_t id) {
    const bool lead = id == 10 || id == 20 || id == 30;
    return set_unit(id, lead ? kColourLeadUnit : kColourUnit);
}

text_builder_t& text_builder_t::set_name(std::int32_t id) {
    // Made unsigned before the shift, so that an id with its top bit set gives a band of 0x80 or
    // more instead of a negative number. For example 0x03000007 gives 0x03 and goes in as an item,
    // 0x12000001 gives 0x12 and goes in as a skill.
    const std::uint32_t band = static_cast<std::uint32_t>(id) >> 24;
    if (band == 0x00) return set_unit_by_kind(id);
    if (band == 0x01) return set_text(kSlotTrap, name_of(id), kColourTrap);
    if (band == 0x10 || band == 0x12) return set_skill(id);
    if (band >= 0x02 && band <= 0x08) return set_text(kSlotItem, name_of(id), kColourItem);
    return *this;
}

text_builder_t& text_builder_t::set_skill(std::int32_t id) {
    return set_text(kSlotSkill, name_of(id), kColourSkill);
}

text_builder_t& text_builder_t::set_number(std::int32_t number) {
    return set_slot(kSlotNumber, win::Format(L"%d", number).c_str());
}

text_builder_t& text_builder_t::set_colour(const wchar_t* colour) {
    // The colour tag goes in as the text itself. Passing it as the colour argument would add "[]"
    // directly behind it and end the run before the template's own words.
    return set_slot(kSlotColour, colour);
}

basic_string_t<char> text_builder_t::to_text() const {
    return basic_string_from_wide(text_.c_str(), static_cast<std::int32_t>(text_.size()));
}

// Scanned by hand rather than by regular expressions: a tag's content may be
// as long as the file makes it, and the library's matcher recurses once per
// character it takes.
std::wstring reduce_markup(const std::wstring& text) {
    // "<w([^>]+)>" becomes its content.
    std::wstring unwrapped;
    unwrapped.reserve(text.size());
    // For "a<w12>b" this copies "12" and goes on behind the bracket. A "<w>" without content and a
    // "<w" that is never closed are copied character by character.
    for (std::size_t k = 0; k < text.size();) {
        if (text.compare(k, 2, L"<w") == 0 && k + 2 < text.size() && text[k + 2] != L'>') {
            const std::size_t close = text.find(L'>', k + 2);
            if (close != std::wstring::npos) {
                unwrapped.append(text, k + 2, close - (k + 2));
                k = close + 1;
                continue;
            }
        }
        unwrapped.push_back(text[k++]);
    }
    // "<[dswi][^>]?>" goes.
    std::wstring reduced;
    reduced.reserve(unwrapped.size());
    const auto is_control = [](wchar_t c) {
        return c == L'd' || c == L's' || c == L'w' || c == L'i';
    };
    // Works on the unwrapped text, so a "<w>" left by the first pass goes here, as does a tag that
    // the unwrapping has joined together. "<d>" takes three characters and "<s2>" four; "<s12>" is
    // too long and stays.
    for (std::size_t k = 0; k < unwrapped.size();) {
        if (unwrapped[k] == L'<' && k + 2 < unwrapped.size() && is_control(unwrapped[k + 1])) {
            // The third character must not be the closing bracket, or "<d>>" would lose the ">"
            // that follows the tag.
            if (unwrapped[k + 2] != L'>' && k + 3 < unwrapped.size() && unwrapped[k + 3] == L'>') {
                k += 4;
                continue;
            }
            if (unwrapped[k + 2] == L'>') {
                k += 3;
                continue;
            }
        }
        reduced.push_back(unwrapped[k++]);
    }
    return reduced;
}

basic_string_t<char> input_key_name(std::int32_t index, std::int32_t kind) {
    if (index == -1) return {};
    const std::vector<basic_string_t<char>>* names = nullptr;
    // Kind 0 is settled before the two tests below, which then see 1 or 2. The input layer is
    // asked again on each such call, so the names follow a change of pad.
    if (kind == 0) kind = direct_input_pad_open() ? 1 : 2;
    if (kind == 1) names = &numbered_pad_names();
    if (kind == 2) names = &xinput_pad_names();
    if (names != nullptr && index >= 0 && static_cast<std::size_t>(index) < names->size()) {
        return (*names)[static_cast<std::size_t>(index)];
    }
    // The number is the raw index, counted from 0: with kind 1, index 3 gives "④" but index 20
    // gives "20". Negative indexes other than -1 also end here.
    const std::string number = win::Format("%d", index);
    return basic_string_t<char>(number.c_str(), static_cast<std::int32_t>(number.size()));
}

basic_string_t<char> key_name_compact(int virtual_key) {
    static const std::wregex kBlank(L"\\s");
    const std::string name = GetVkName(virtual_key);
    // Blanks are removed from the wide form, where a match is a whole character and cannot be one
    // byte of a multi-byte one.
    const std::wstring wide = std::regex_replace(
        to_wide_string(name.c_str(), static_cast<std::int32_t>(name.size()), win::kCodePageAnsi),
        kBlank, L"");
    return basic_string_from_wide(wide.c_str(), static_cast<std::int32_t>(wide.size()));
}

std::wstring text_from_cstr(const char* text) {
    // Tested first because strlen must not be given a null pointer.
    if (text == nullptr) return {};
    return string_cast_t<wchar_t, char>::work_t<>()(text,
                                                    static_cast<std::int32_t>(std::strlen(text)));
}

int vformat_wide(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list arguments) {
    if (buffer == nullptr || count == 0 || format == nullptr) return -1;
    const std::wstring full = win::FormatV(format, arguments);
    // One place is kept for the closing zero. The return value is the length after the cut, so a
    // caller cannot tell from it how long the full text was.
    const std::size_t written = std::min(full.size(), count - 1);
    std::wmemcpy(buffer, full.data(), written);
    buffer[written] = L'\0';
    return static_cast<int>(written);
}

// The buffer must have room for 4096 wide characters, since the pointer carries no size. The
// argument list is started and ended here, as both have to happen in the same function.
int format_wide_4096(wchar_t* buffer, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = vformat_wide(buffer, 4096, format, arguments);
    va_end(arguments);
    return written;
}

// The buffer must have room for 64 wide characters; a result of 100 is cut to 63 and the zero.
int format_wide_64(wchar_t* buffer, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = vformat_wide(buffer, 64, format, arguments);
    va_end(arguments);
    return written;
}

}  // namespace vessik::data
