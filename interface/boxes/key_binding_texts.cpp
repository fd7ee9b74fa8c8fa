// Key texts of the operation table from the key configuration and the text
// table.
#include "interface/boxes/key_binding_texts.h"

#include <array>
#include <cwctype>
#include <mutex>
#include <utility>
#include <vector>

#include "audio_input/di_application.h"
#include "data/keys/key_config.h"
#include "data/keys/key_input.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "platform/win/code_page.h"

namespace vessik::Interface {
namespace {

using text_t = std::optional<std::string>;

constexpr std::int32_t kMoveOperation = 312;
constexpr std::uint8_t kEscapeKey = 0x1b;
constexpr int kAnyDevice = 255;
// The move keys a fresh configuration has: left, up, right, down.
constexpr std::array<std::uint8_t, 4> kDefaultMoveKeys = {0x25, 0x26, 0x27, 0x28};

// One character of code page 932: one byte, or a lead byte and its trail.
bool one_character(const std::string& text) {
    // Two single-byte characters such as "F1" also have size 2, so the first byte must be a lead
    // byte for a pair to count as one character. An empty text gives false.
    return text.size() == 1 ||
           (text.size() == 2 && win::IsLeadByte932(static_cast<unsigned char>(text[0])));
}

// Turns an empty text into an absent one, so that the joins below skip it and a cell without text
// ends up as "-".
text_t present(const basic_string_t<char>& text) {
    if (text.empty()) return std::nullopt;
    return std::string(text.c_str());
}

text_t fixed_text(std::int32_t id) {
    return present(data::text_table().get(0, id));
}

// The operation's text in a column, its default text where the column has
// none.
text_t column_text(std::int32_t operation, std::int32_t column) {
    // An empty variant means the column has no text of its own, and the operation's plain text
    // stands in for it.
    data::text_table_t& table = data::text_table();
    const basic_string_t<char>& variant = table.get_variant(0, operation, column);
    return present(variant.empty() ? table.get(0, operation) : variant);
}

text_t action_key_text(int device, std::int32_t action) {
    return present(data::KEYCFG::instance().key_text(device, action));
}

// `first` + " + " + `second`; absent when `first` is.
text_t plus(const text_t& first, const text_t& second) {
    if (!first) return std::nullopt;
    return *first + " + " + second.value_or("");
}

// The present texts once each, joined with " / "; bracketed when asked and
// two or more were joined.
text_t join_key_texts(const text_t& a, const text_t& b, const text_t& c, bool bracket) {
    // Texts are compared by name, not by key, and keep the order of the arguments. "Z", "Z", "X"
    // becomes "Z / X", or "(Z / X)" when brackets are asked for; "Z", "Z" becomes "Z" and gets no
    // brackets, because one text is left.
    std::vector<std::string> taken;
    for (const text_t* text : {&a, &b, &c}) {
        if (!*text) continue;
        bool seen = false;
        for (const std::string& t : taken) seen = seen || t == **text;
        if (!seen) taken.push_back(**text);
    }
    if (taken.empty()) return std::nullopt;
    std::string joined = taken[0];
    for (std::size_t k = 1; k < taken.size(); ++k) joined += " / " + taken[k];
    return bracket && taken.size() >= 2 ? "(" + joined + ")" : joined;
}

// The keyboard's move keys when they differ from the default ones: one word
// when each key name is one character, else joined (and bracketed when
// asked). Absent when the keys are the default ones.
text_t changed_move_keys(bool bracket) {
    // The comparison goes by direction index and the naming by action id, so the two loops use
    // different orders. One changed key is enough to list all four.
    const data::KEYCFG& config = data::KEYCFG::instance();
    bool changed = false;
    for (int k = 0; k < 4; ++k)
        changed =
            changed || config.direction_key(k) != kDefaultMoveKeys[static_cast<std::size_t>(k)];
    if (!changed) return std::nullopt;
    std::vector<std::string> names;
    bool single = true;
    // Up, left, down, right: the order the keys sit on a keyboard.
    for (const std::int32_t action : {51, 50, 53, 52}) {
        // Whether the names can be run together is known only after the last one, so they are
        // collected first. W, A, S and D give "WASD"; if the first were "Tab" the result would be
        // "Tab / A / S / D", in brackets when asked for.
        names.emplace_back(config.key_text(data::kKeyboardDevice, action).c_str());
        single = single && one_character(names.back());
    }
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (single || k == 0 ? "" : " / ") + names[k];
    return !single && bracket ? "(" + text + ")" : text;
}

text_t operation_binding_text(std::int32_t operation, std::int32_t column, bool bracket) {
    // Columns other than the keyboard and the pad name the operation, so no binding is looked up
    // for them.
    if (column != 2 && column != 3) return column_text(operation, column);
    const int device = column == 2 ? data::kKeyboardDevice : data::kPadDevice;
    const auto action = [device](std::int32_t id) { return action_key_text(device, id); };
    // The device's switch changes which actions make up operations 309 to 311, so these are
    // settled before the switch statement. Device ids count from 1 here and the array from 0.
    if (data::KEYCFG::instance().device_switches[static_cast<std::size_t>(device - 1)] != 0) {
        if (operation == 309) return plus(action(1), fixed_text(308));
        if (operation == 310) return action(4);
        if (operation == 311) return plus(action(1), fixed_text(310));
    } else {
        // With the switch off, 309 has no rule here and no case below, so it falls through to its
        // text from the table.
        if (operation == 310) return plus(action(3), fixed_text(308));
        if (operation == 311) return plus(action(1), fixed_text(308));
    }
    switch (operation) {
        case 308:
            return action(2);
        case kMoveOperation:
            // Only the keyboard column lists changed move keys; the pad column, and a keyboard
            // with the default keys, show the table's text.
            if (column == 2)
                if (text_t keys = changed_move_keys(bracket)) return keys;
            return column_text(operation, column);
        case 313:
            return action(1);
        case 314:
            return action(5);
        case 315:
            return action(6);
        case 317:
            if (column == 3) return action(7);
            // Escape is listed beside the key bound to action 7. If that key has the same name,
            // the join shows it once.
            return join_key_texts(action(7), present(data::key_name_compact(kEscapeKey)),
                                  std::nullopt, bracket);
        case 318:
            return join_key_texts(action(12), action(13), action(14), bracket);
        case 319:
            return join_key_texts(action(8), action(9), std::nullopt, bracket);
        case 320:
            return join_key_texts(action(10), action(11), std::nullopt, bracket);
        default:
            return column_text(operation, column);
    }
}

bool pad_connected() {
    // The lock is held while the instance is looked up and queried; a null instance counts as no
    // pad.
    std::lock_guard guard(DIApplication::Lock());
    const DIApplication* input = DIApplication::Instance();
    return input != nullptr && (input->has_joystick() || input->xinput() != nullptr);
}

void replace_all(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (std::size_t at = text.find(from); at != std::wstring::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct pad_name_rule_t {
    std::wstring number, name;
};

// For pad buttons 0 to 9: the numbered name and the pad's own name.
const std::vector<pad_name_rule_t>& pad_name_rules() {
    // Built on the first call and kept from then on, so later calls do not look the names up
    // again.
    static const std::vector<pad_name_rule_t> rules = [] {
        std::vector<pad_name_rule_t> made;
        for (std::int32_t index = 0; index < 10; ++index) {
            const basic_string_t<char> number = data::input_key_name(index, 1);
            const basic_string_t<char> name = data::input_key_name(index, 2);
            // A button lacking either name gets no rule and keeps its numbered name.
            if (number.empty() || name.empty()) continue;
            made.push_back({win::ToWide(win::kCodePageThreadAnsi, number.c_str()),
                            win::ToWide(win::kCodePageThreadAnsi, name.c_str())});
        }
        return made;
    }();
    return rules;
}

void rename_pad_buttons(std::wstring& text) {
    // Each rule works on the result of the rules before it, so the order of the list affects the
    // outcome.
    for (const pad_name_rule_t& rule : pad_name_rules()) replace_all(text, rule.number, rule.name);
}

bool line_end(wchar_t c) {
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

// Removes every "/" that something follows on its line, with the blanks
// before it and the rest of its line: of "a / b" only "a" stays.
void cut_alternatives(std::wstring& text) {
    std::size_t kept = 0;  // the end of the last cut
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A "/" at the end of the text or directly before a line end is kept as an ordinary
        // character.
        if (text[at] != L'/' || at + 1 >= text.size() || line_end(text[at + 1])) continue;
        std::size_t begin = at;
        while (begin > kept && std::iswspace(static_cast<std::wint_t>(text[begin - 1]))) --begin;
        std::size_t end = at + 1;
        while (end < text.size() && !line_end(text[end])) ++end;
        text.erase(begin, end - begin);
        kept = begin;
        // Continues at the place of the cut, since the loop adds one. For a cut at 0 the index
        // wraps to the largest value and the increment brings it back to 0.
        at = begin == 0 ? static_cast<std::size_t>(-1) : begin - 1;
    }
}

}  // namespace

std::string apply_pad_name_rules(const std::string& text) {
    // Matching is done on wide characters, so that half of a double-byte character cannot be taken
    // for part of a button name.
    std::wstring wide = win::ToWide(win::kCodePageThreadAnsi, text);
    rename_pad_buttons(wide);
    return win::ToNarrow(win::kCodePageThreadAnsi, wide);
}

std::string key_binding_text(std::int32_t operation, std::int32_t column, std::int32_t mode,
                             bool first_only) {
    const bool combined =
        mode != 0 && (column == 2 || column == 3) && operation >= 313 && operation <= 315;
    const text_t found = operation_binding_text(operation, column, /*bracket=*/combined);
    // An operation without a key shows "-" alone, even in the modes that would add the move keys.
    if (!found) return "-";
    const auto partner = [&] {
        return operation_binding_text(kMoveOperation, mode == 1 ? 0 : column, /*bracket=*/true);
    };
    const bool pad_shown = column == 3 && pad_connected();
    // With nothing to cut and no buttons to rename, the text is returned without a round trip
    // through wide characters.
    if (!first_only && !pad_shown) {
        if (!combined) return *found;
        const text_t with = partner();
        return with && !with->empty() ? *found + " + " + *with : *found;
    }
    std::wstring text = win::ToWide(win::kCodePageThreadAnsi, *found);
    // The order of these steps matters: cutting comes before the move keys are added, so their
    // alternatives survive, and renaming comes last, so it reaches the added part too and no "/"
    // in a pad's own button name is cut.
    if (first_only) cut_alternatives(text);
    if (combined) {
        const text_t with = partner();
        if (with && !with->empty()) text += L" + " + win::ToWide(win::kCodePageThreadAnsi, *with);
    }
    if (pad_shown) rename_pad_buttons(text);
    return win::ToNarrow(win::kCodePageThreadAnsi, text);
}

std::optional<std::string> input_key_text(std::int32_t id, std::int32_t column, bool alone,
                                          bool first_only) {
    // Only this range can return an absent text; the table cells below report a missing binding as
    // "-".
    if (id < 1000) {
        const int device = column == 2   ? data::kKeyboardDevice
                           : column == 3 ? data::kPadDevice
                                         : kAnyDevice;
        return action_key_text(device, id);
    }
    // Both ranges start at the table's first operation: 1000 - 693 and 2000 - 1693 are both 307,
    // and 1014 gives the last one, 321.
    if (id < 2000) return key_binding_text(id - 693, column, alone ? 0 : 2, first_only);
    return key_binding_text(id - 1693, column, 2, false);
}

}  // namespace vessik::Interface
