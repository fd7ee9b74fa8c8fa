// The paragraph that tells in words what an equipment piece's passive
// effects do: which passive kinds give which texts, how rates and flat
// values become numbers, and how repeated texts merge into one entry with
// a count.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/items/item.h"
#include "data/records/passive_table.h"

namespace vessik::camp {

// Texts in the order they were first added, each with how often it came.
using effect_texts_t = std::vector<std::pair<std::string, std::int32_t>>;

// Nothing for an empty text; an equal text counts once more.
void add_unique_text(effect_texts_t& list, const std::string& text);

// The texts of a passive table; `master` is the item's master record (its
// flags add the last texts) or null, `item_flags` the item's own flags.
effect_texts_t passive_effect_texts(const data::unordered_multimap_ex& table,
                                    const std::uint8_t* master, std::uint32_t item_flags);
// The texts of an item's own and append passives.
effect_texts_t passive_effect_texts(const data::item_t& item);

// The lead-in, then each text as often as it came, joined by the
// separator; empty for no texts.
std::string passive_paragraph(const effect_texts_t& list);

// Every colour tag of a text (not the closing "[]") made red for a
// negative sign, blue for a positive one; unchanged for 0. Works on the
// wide form, so double-byte characters whose trail byte is a bracket stay.
std::string recolour_tags(const std::string& text, std::int32_t sign);

}  // namespace vessik::camp
