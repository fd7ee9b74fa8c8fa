// The one-line label an item is shown by in menus, logs and scripts: its
// colour prefix, a red span when it is sealed, the names of its append
// modifiers, its name and its signed plus value; and the small item
// accessors the labels and the menus share.
#pragma once

#include <cstdint>
#include <string>

#include "core/basic_string.h"
#include "data/items/item.h"

namespace vessik::data {

// Text ids (group 0) of the append names by append id 1 to 9 (0: none), of
// the mark's name and of the unknown-item pattern.
inline constexpr std::int32_t kMarkNameText = 0x102;
inline constexpr std::int32_t kUnknownItemText = 0x65;
std::int32_t append_name_text(std::int32_t append);

struct item_label_options_t {
    // The alternative of the item's name entry (group 1).
    std::int32_t name_index = 0;
    // The alternatives of the append names: the first and the following
    // appends of kind-7 and of kind-8 equipment.
    std::int32_t first_kind7 = 0;
    std::int32_t first_kind8 = 0;
    std::int32_t next_kind7 = 0;
    std::int32_t next_kind8 = 0;
    bool with_colour = false;  // starts with "{%02x}" of the icon's colour
    bool with_bonus = false;   // ends with the signed plus value
    bool as_identified = false;
};

// The label; empty for id 0. Texts that hold a "%s" take the next name in
// its place (the append names and the unknown pattern); without one the
// next name follows.
std::string item_label_text(const item_t& item, const item_label_options_t& options);
// Name index 0, appends 5 and 3 (kind 7) and 10 and 8 (kind 8), shown as
// identified.
std::string item_label_short(const item_t& item);
// The label followed by " x%d" for a stack of more or less than one, wrapped
// in the item colour "[ffff40]" ... "[]", as wide text (battle log, camp).
std::wstring item_label_with_count(const item_t& item);

// The value an ordinary item's use carries: for master kinds 6, 10 and 11
// with a non-zero sub-kind, the master's ware mask word; otherwise (and for
// equipment) kNoUseValue.
inline constexpr std::int32_t kNoUseValue = INT32_MIN;
std::int32_t use_value(const item_t& item);

// The item's own description, from the alternatives of its name entry
// (group 1): for equipment alternative 5 when it carries the mark and that
// text is not empty, else alternative (append id + 3) of the first used
// append slot whose text is not empty; for an ordinary item of sub-kind 7
// (kValueDescribed) alternative 1 with its use value in place of "%s";
// empty for anything else.
inline constexpr std::int32_t kValueDescribed = 7;
std::string item_description(const item_t& item);

// Equipment only: whether a used slot (two with the master's two-slot flag,
// else one) holds `append`.
bool has_append(const item_t& item, std::int32_t append);
// Equipment only: the used slots with a positive id; the second form counts
// the mark as one more.
std::int32_t append_count(const item_t& item);
std::int32_t append_count_with_mark(const item_t& item);
// Same kind, and the same count and extra (ordinary items) or the same
// extra, appends and owner (equipment).
bool identical(const item_t& a, const item_t& b);

}  // namespace vessik::data
