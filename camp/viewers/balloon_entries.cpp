// The balloon's entry builders: captions, plain texts, the belongings
// menu's command rows, items and skills.
#include <cmath>
#include <optional>
#include <string>

#include "camp/core/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/passive_texts.h"
#include "camp/viewers/skill_effect_lines.h"
#include "camp/viewers/viewer_texts.h"
#include "core/basic_string_ops.h"
#include "core/regex.h"
#include "data/data_io.h"
#include "data/items/item_labels.h"
#include "data/items/item_price.h"
#include "data/records/master_tables.h"
#include "data/records/passive_table.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"

namespace vessik::camp {
namespace {

using text_t = balloon_viewer_t::text_t;

// Rows of the balloon's text lines and its indented column.
constexpr std::int32_t kHeadingRow = 1;
// A full line takes 4 rows, so two body lines, at 5 and 9, fit above the effect row, and one
// effect line fits above the footer.
constexpr std::int32_t kBodyRow = 5;
constexpr std::int32_t kEffectRow = 13;
constexpr std::int32_t kFooterRow = 17;
// Columns are multiplied by 10 when the widget is made: this indent is 20 units and kPriceX is
// 890.
constexpr double kIndent = 2.0;

// Master record fields the entries read.
constexpr std::size_t kMasterClass = 8;
constexpr std::size_t kMasterKind = 12;
constexpr std::size_t kMasterCount = 24;
// The low 16 bits hold four 4-bit slots, slot 0 lowest. Each slot has its own float from
// kMasterSlotAmounts on, at bytes 48, 52, 56 and 60.
constexpr std::size_t kMasterModifierSlots = 40;
constexpr std::size_t kMasterStrength = 44;
constexpr std::size_t kMasterSlotAmounts = 48;
constexpr std::size_t kMasterFlags = 68;
constexpr std::uint8_t kKnownKind = 0x01;
constexpr std::uint8_t kUnpriced = 0x02;
// The price label ends 8 units left of the text area's right edge (89),
// where the price ends.
constexpr double kPriceLabelX = 81;
constexpr double kPriceX = 89;

// Item classes of master kind 10.
constexpr std::int32_t kScrollClassA = 0x21000060;
constexpr std::int32_t kScrollClassB = 0x21000061;
constexpr std::int32_t kCurrencyClass = 0x21000062;
constexpr std::int32_t kCharmClass = 0x21000063;
constexpr std::int32_t kCharmCondition = 0x24000014;
// The owner of the passives that name what a youkai skill costs.
constexpr std::int32_t kSkillCostOwner = 0x2C000001;
constexpr std::int32_t kSkillCostKind = 145;
constexpr std::int32_t kYoukonKind = 5;

text_t to_text(const std::string& text) {
    return text_t(text.data(), static_cast<std::int32_t>(text.size()));
}

const text_t& fixed(std::int32_t n, std::int32_t variant = 0) {
    return data::text_table().get_variant(0, n, variant);
}

// Reads a four-byte little-endian field without checking item.master, so the caller must have
// ruled out null first.
std::int32_t master_i32(const data::item_t& item, std::size_t offset) {
    return win::ReadLeI32(item.master + offset);
}

// Whether the item's details may be shown. The identified flag decides first. Without it, the
// unidentified flag hides the item even if its master's known-kind bit is set; with neither flag
// that bit decides, and a missing master counts as not revealed.
bool revealed(const data::item_t& item) {
    if (item.id == 0) return false;
    if (item.flags & data::kItemIdentified) return true;
    return !(item.flags & (data::kItemUnidentified | data::kItemIdentified)) &&
           item.master != nullptr && (item.master[kMasterFlags] & kKnownKind);
}

// The text with every match of the expression held in text 163 made one
// blank. An empty or broken expression blanks nothing.
std::string mark_blanked(const std::string& text) {
    // Compiled once, on the first call, and kept for the life of the program: loading another text
    // table later doesn't change the expression, and an empty or broken one found then keeps
    // blanking off.
    static const std::optional<std::wregex> marks = []() -> std::optional<std::wregex> {
        const std::wstring expression = to_wstring(fixed(163));
        if (expression.empty()) return std::nullopt;
        try {
            return std::wregex(expression);
        } catch (const std::regex_error&) {
            return std::nullopt;
        }
    }();
    if (!marks) return text;
    const std::wstring blanked = std::regex_replace(to_wstring(to_text(text)), *marks, L" ");
    return basic_string_from_wide(blanked.c_str(), static_cast<std::int32_t>(blanked.size()))
        .c_str();
}

// The item's description: its own description text when it has one, else
// variant 1 of its name.
std::string description(const data::item_t& item) {
    if (std::string own = data::item_description(item); !own.empty()) return own;
    return data::text_table().get_variant(1, item.id, 1).c_str();
}

// The signed stat modifiers the master's four slots give, then the youkon
// targets the item's kind-5 passives raise.
std::string stat_modifier_text(const data::item_t& item) {
    std::string out;
    bool stat_written = false;
    if (item.master != nullptr) {
        // Each nibble is one slot: bit 0x8 marks it used, bit 0x4 makes its amount a rate instead
        // of a flat value, and the low two bits pick the stat. A nibble of 0xD with amount 0.25 is
        // a rate on stat 1 and gives text 286 followed by +25%; 0x9 with amount 3 gives +3 on the
        // same stat.
        const std::uint32_t slots = win::ReadLe32(item.master + kMasterModifierSlots) & 0xFFFF;
        // With the stats on the outside, slots that share a stat are summed first, and a stat
        // appears at most once.
        for (std::uint32_t stat = 0; stat < 4; ++stat) {
            double rate = 0, flat = 0;
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint32_t nibble = (slots >> (4 * k)) & 0xF;
                if (!(nibble & 0x8) || (nibble & 0x3) != stat) continue;
                const float amount = win::ReadLeFloat(item.master + kMasterSlotAmounts + 4 * k);
                (nibble & 0x4 ? rate : flat) += amount;
            }
            // The casts cut toward zero, so a total rate under one percent, such as 0.005, counts
            // as nothing, and the stat is left out unless its flat sum shows.
            const auto percent = static_cast<std::int32_t>(rate * 100);
            const auto plain = static_cast<std::int32_t>(flat);
            if (percent == 0 && plain == 0) continue;
            out += camp_text(285 + static_cast<std::int32_t>(stat));
            if (percent != 0) out += printed("%+d%%", percent);
            if (plain != 0) out += printed("%+d", plain);
            out += ' ';
            stat_written = true;
        }
    }
    std::int32_t sums[3] = {0, 0, 0};
    const data::unordered_multimap_ex table = data::unordered_multimap_ex::merged(item, 0, true);
    const auto [first, last] = table.equal_range(kYoukonKind);
    for (auto it = first; it != last; ++it) {
        const info::passiveinf_t& record = it->second.first.record;
        const std::int32_t target = record.target_id();
        // Each amount is cut to a whole percent before it is added: two records of 0.125 give 12 +
        // 12 = 24, not 25.
        if (record.param(1) == 1 && target >= 0 && target <= 2)
            sums[target] += static_cast<std::int32_t>(record.amount(1) * 100);
    }
    const auto youkon_name = [](std::int32_t k) { return data::text_table().get(3, k).c_str(); };
    // Three equal sums share one figure only when a stat text came before them: 10, 10, 10 then
    // gives the three names and a single +10%. Without stat text, or with sums of 10, 10, 5, each
    // nonzero target gets its own entry.
    if (sums[0] != 0 && sums[0] == sums[1] && sums[1] == sums[2] && stat_written) {
        out += std::string(youkon_name(0)) + youkon_name(1) + youkon_name(2) + camp_text(208) +
               printed("%+d%% ", sums[0]);
    } else {
        for (std::int32_t k = 0; k < 3; ++k)
            if (sums[k] != 0)
                out += std::string(youkon_name(k)) + camp_text(208) + printed("%+d%% ", sums[k]);
    }
    return out;
}

}  // namespace

// Variant 0 of the text is the heading, kept on one line, and variant 1 the body, split into
// lines. The entry stays in the balloon while the returned handle is held.
balloon_viewer_t::handle_t balloon_viewer_t::make_caption(std::int32_t code) {
    handle_t content = open_content();
    add_text_left(content, kHeadingRow, fixed(code), false, false, 0);
    add_text_left(content, kBodyRow, fixed(code, 1), true, false, 0);
    return content;
}

balloon_viewer_t::handle_t balloon_viewer_t::make_text_entry(const text_t& heading,
                                                             const text_t& body,
                                                             bool heading_outlined,
                                                             bool body_outlined) {
    handle_t content = open_content();
    add_text_left(content, kHeadingRow, heading, false, heading_outlined, 0);
    add_text_left(content, kBodyRow, body, true, body_outlined, 0);
    return content;
}

// Starts from the same two texts as a caption. Codes 84 to 86 add what a revealed item does,
// chosen by its master's kind and class; a kind or class not handled below adds nothing.
balloon_viewer_t::handle_t balloon_viewer_t::make_command_entry(std::int32_t code,
                                                                const data::item_t& item) {
    handle_t content = open_content();
    add_text_left(content, kHeadingRow, fixed(code), true, false, 0);
    add_text_left(content, kBodyRow, fixed(code, 1), true, false, 0);
    if (!revealed(item) || code < 84 || code > 86 || item.master == nullptr) return content;
    const auto blanked_at = [&](std::int32_t row, const std::string& text) {
        add_text_left(content, row, to_text(mark_blanked(text)), true, false, kIndent);
    };
    const std::int32_t kind = master_i32(item, kMasterKind);
    const std::int32_t item_class = master_i32(item, kMasterClass);
    if (kind == 6 || kind == 7) {
        add_item_effect_rows(content, item, 0);
    } else if (kind == 8) {
        add_item_effect_rows(content, item, 0);
        // An effect line without breaks starts at row 13 and ends at 17, so this text follows
        // directly below it.
        blanked_at(kFooterRow, camp_text(94));
    } else if (kind == 9) {
        blanked_at(kEffectRow, camp_text(95));
    } else if (kind == 10 && item_class == kCharmClass) {
        // The skill id keeps the item id's low 16 bits, forces bit 0x40 on and puts 0x1000 in the
        // upper half: item id 0x21000012 gives 0x12 | 0x10000040 = 0x10000052. Item ids that
        // differ only in bit 0x40 or in the upper half reach the same skill.
        const info::skillinf_t skill = info::skillinf_by_id(0x10000040 | (item.id & 0xFFBF));
        if (skill && skill.effect_kind() == 4) {
            const std::int32_t condition = skill.param(0);
            if (condition == kCharmCondition) {
                blanked_at(kEffectRow, camp_text(98));
            } else if (*name_text(condition) != '\0') {
                // A condition without a name adds no line, instead of text 97 around an empty
                // name.
                blanked_at(kEffectRow, printed_text(97, name_text(condition)));
            }
        }
    } else if (kind == 10 && item_class == kCurrencyClass) {
        blanked_at(kEffectRow, camp_text(96));
    } else if (kind == 10 && (item_class == kScrollClassA || item_class == kScrollClassB)) {
        blanked_at(kEffectRow, description(item));
    }
    return content;
}

// Writes the effect line at row 13 and returns the row below it, where the caller can go on; an
// item with no such line returns 13 itself. Only kinds 7 and 8 use the change.
std::int32_t balloon_viewer_t::add_item_effect_rows(const handle_t& content,
                                                    const data::item_t& item, std::int32_t change) {
    const std::int32_t kind = item.master != nullptr ? master_i32(item, kMasterKind) : 0;
    std::string line;
    if (kind == 7 || kind == 8) {
        // The strength the piece gives against the player's base stats.
        const stat_block_t base =
            system->io_raw != nullptr ? system->io_raw->base_stats() : stat_block_t{};
        const data::bonus_accumulators_t figures =
            data::item_bonus_values(item, {base[0], base[1], base[2], base[3]});
        // Base 30 with modifier -2 gives t = 28. With no change, text 203 gets 28, 30, a minus
        // sign and 2. With a change of 5, text 204 gets 33, 30, -2 and 5, and the colour tag
        // twice.
        const std::int32_t v = item.modifier();
        const auto b = static_cast<std::int32_t>(figures.base);
        const std::int32_t t = b + v;
        std::int32_t label = kind == 8 ? 206 : 205;
        if (kind == 7 && (master_i32(item, kMasterCount) & 0x10)) label = 207;
        line = camp_text(label);
        if (change == 0) {
            line += printed_text(203, t, b, v < 0 ? "-" : "+", std::abs(v));
        } else {
            const std::string tag =
                change > 0 ? colour_tag(0x3F, 0x7F, 0xFF) : colour_tag(0xFF, 0x3F, 0x3F);
            line += printed_text(204, tag.c_str(), t + change, b, v, tag.c_str(), change);
        }
        line += stat_modifier_text(item);
    } else if (kind == 6) {
        line = printed("%s%d", camp_text(205),
                       static_cast<std::int32_t>(win::ReadLeFloat(item.master + kMasterStrength)));
    } else if (item.is_equipment()) {
        // Even without modifiers this takes up a line, so the passives the caller adds start at
        // row 17.
        line = " " + stat_modifier_text(item);
    } else {
        return kEffectRow;
    }
    return add_text_left(content, kEffectRow, to_text(line), true, false, kIndent);
}

// An unrevealed item with a master shows only its heading. An item without a master gets its
// description too, revealed or not, and a revealed one with a master also gets its price and
// effects. The footer is added in all these cases unless it is 0.
balloon_viewer_t::handle_t balloon_viewer_t::make_item_entry(const data::item_t& item,
                                                             std::int32_t change,
                                                             std::int32_t footer) {
    handle_t content = open_content();
    data::item_label_options_t heading_styles{0, 5, 10, 3, 8, true, true, false};
    std::string heading = data::item_label_text(item, heading_styles);
    const bool shown = revealed(item);
    if (shown) {
        data::item_label_options_t second_styles{3, 6, 11, 4, 9, true, true, false};
        if (data::item_description(item).empty()) second_styles.name_index = 2;
        heading += printed_text(135, data::item_label_text(item, second_styles).c_str());
        const auto [id, modifier] = item.shortcut_key();
        heading +=
            shortcut_note({static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(modifier)})
                .c_str();
    }
    add_text_left(content, kHeadingRow, to_text(heading), true, false, 0);
    if (shown || item.master == nullptr) {
        add_text_left(content, kBodyRow, to_text(description(item)), true, false, kIndent);
        // The skill is looked up under the item's own id here, without the remapping in
        // make_command_entry; an id with no skill adds no lines.
        if (item.master != nullptr && master_i32(item, kMasterKind) == 10)
            if (const info::skillinf_t skill = info::skillinf_by_id(item.id))
                skill_effect_lines(*this, content, skill, false);
    }
    if (shown && item.master != nullptr) {
        add_text_right(content, kFooterRow, to_text(colour_tag(0x3F, 0x7F, 0x3F) + camp_text(216)),
                       true, kPriceLabelX);
        const bool unpriced = (item.master[kMasterFlags] & kUnpriced) != 0;
        const std::string price =
            unpriced ? "----"
                     : printed("%d", data::item_trade_price(info::unitinf_t(item.master), item));
        add_text_right(content, kFooterRow, to_text(price), true, kPriceX);
        // The returned row is where the count or the passives go: 13 when no effect line was
        // written, 17 after one without breaks.
        const std::int32_t row = add_item_effect_rows(content, item, change);
        // For kind 7 this field also holds the label bit 0x10 read in add_item_effect_rows; it is
        // shown as a count only for items that aren't equipment.
        const std::int32_t count = master_i32(item, kMasterCount);
        if (!item.is_equipment() && count > 1) {
            const std::int32_t text = master_i32(item, kMasterClass) == kCurrencyClass ? 202 : 201;
            add_text_left(content, row, to_text(printed_text(text, count)), true, false, kIndent);
        } else if (item.is_equipment()) {
            const std::string paragraph = passive_paragraph(passive_effect_texts(item));
            if (!paragraph.empty())
                add_text_left(content, row, to_text(paragraph), true, false, kIndent);
        }
    }
    if (footer != 0) add_text_left(content, kFooterRow, fixed(footer), true, false, kIndent);
    return content;
}

// Ids whose top byte is 0x13 get a cost name beside the heading instead of a shortcut note. Label
// and cost texts come from io_raw, so without it the body stays blank, while the effect lines need
// only the record.
balloon_viewer_t::handle_t balloon_viewer_t::make_skill_entry(std::int32_t skill,
                                                              const data::shortcut_entry_t& key,
                                                              const info::skillinf_t& record) {
    handle_t content = open_content();
    const text_t& reading = data::text_table().get_variant(1, skill, 2);
    const std::string suffix = reading.empty() ? "" : printed_text(135, reading.c_str());
    std::string heading = std::string(name_text(skill)) + suffix;
    if ((static_cast<std::uint32_t>(skill) >> 24) == 0x13) {
        add_text_left(content, kHeadingRow, to_text(heading), true, false, 0);
        // The first matching passive wins. Its field at byte 28 is the id of the cost's name, with
        // 0 giving text 188, and the name goes on the heading's own row at column 40, 400 units
        // in.
        for (const info::passiveinf_t passive : info::passive_table().equal_range(kSkillCostOwner))
            if (passive.kind() == kSkillCostKind && passive.target_id() == skill) {
                const std::int32_t value = win::ReadLeI32(passive.bytes() + 28);
                const char* name = value != 0 ? name_text(value) : camp_text(188);
                add_text_left(content, kHeadingRow, to_text(printed_text(136, name)), true, false,
                              40.0);
                break;
            }
    } else {
        heading += shortcut_note(key).c_str();
        add_text_left(content, kHeadingRow, to_text(heading), true, false, 0);
    }
    io_t* io = system->io_raw;
    // The cost goes on the row where the label ends: a label of one line, or an empty one, gives 5
    // + 4 = 9, and two full lines give 13.
    const std::int32_t row =
        add_text_left(content, kBodyRow, io != nullptr ? io->label_text(skill, 0) : text_t{}, true,
                      false, kIndent);
    if (record) {
        const bool hide_numbers = record.effect_kind() == 2 && (record.bytes()[32] & 0x40);
        skill_effect_lines(*this, content, record, hide_numbers);
    }
    if (const text_t cost = io != nullptr ? io->cost_text(skill) : text_t{}; !cost.empty())
        add_text_left(content, row, cost, true, false, kIndent);
    return content;
}

// Lists the slots that hold this key inside text 134. The note is empty for id 0, for another
// player, without io_raw, and when no slot matches.
balloon_viewer_t::text_t balloon_viewer_t::shortcut_note(const data::shortcut_entry_t& key) const {
    // Only the player who keeps the shortcut slots has notes.
    constexpr std::int32_t kShortcutKeeper = 10;
    if (key.first == 0 || system->io_raw == nullptr ||
        system->io_raw->player_id() != kShortcutKeeper)
        return {};
    std::string slots;
    const data::shortcut_table_t& table = data::shortcut_section();
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
        if (!(table[slot] == key)) continue;
        if (!slots.empty()) slots += ", ";
        // Slots are counted from 1 and the tenth is written as 0, so a key in slots 0 and 9 gives
        // "1, 0".
        slots += std::to_string((slot + 1) % 10);
    }
    if (slots.empty()) return {};
    return to_text(printed_text(134, slots.c_str()));
}

}  // namespace vessik::camp
