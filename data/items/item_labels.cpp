// Item labels from the text table.
#include "data/items/item_labels.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/basic_string_ops.h"
#include "data/items/item_rules.h"
#include "data/records/image_records.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"

namespace vessik::data {
namespace {

// Builds the texts shown for an item from text table entries, and answers questions about its
// appends and use value. item_label_text assembles the label from front to back: colour prefix,
// red span, unknown name or append names around the item's name, plus value, closing tag. The
// short and the counted label call it with fixed options. Label names, descriptions and append
// queries share used_slots, so the second append counts only when the master record grants two
// slots.
constexpr std::int32_t kNoModel = 0x21FFFFFF;
// Indexed by append id; an id whose entry is 0, such as 2, adds no name to the label.
constexpr std::int32_t kAppendNames[10] = {0,     0x101, 0,     0x103, 0x104,
                                           0x105, 0x106, 0x107, 0x108, 0x109};

std::string text_of(std::int32_t group, std::int32_t id, std::int32_t index) {
    return text_table().get_variant(group, id, index).c_str();
}

// `pattern` with its "%s" replaced by `text`, or followed by it.
std::string insert(const std::string& pattern, const std::string& text) {
    // Only the first "%s" is filled; a second one stays in the result for a later insert.
    const std::size_t at = pattern.find("%s");
    if (at == std::string::npos) return pattern + text;
    return pattern.substr(0, at) + text + pattern.substr(at + 2);
}

std::size_t used_slots(const item_t& item) {
    const info::unitinf_t master(item.master);
    return master && (master.flags68() & kMasterTwoAppendSlots) ? 2 : 1;
}

// The model id of items serves as their icon and their unknown name; 0 and
// 0x21FFFFFF name none.
std::int32_t model_of(const info::unitinf_t& master) {
    return static_cast<std::int32_t>(master.model_id());
}

}  // namespace

std::int32_t append_name_text(std::int32_t append) {
    // The range test guards the array index; free slots hold 0 or less and so get no name.
    return append >= 1 && append <= 9 ? kAppendNames[append] : 0;
}

std::string item_label_text(const item_t& item, const item_label_options_t& options) {
    if (item.id == 0) return {};
    const info::unitinf_t master(item.master);
    std::string label;
    bool red = false;
    if (options.with_colour) {
        const std::int32_t model = master ? model_of(master) : 0;
        // Without a usable model the icon is looked up under the item's own id.
        const bool own_icon = model == 0 || model == kNoModel;
        const info::imageinf_t icon = info::imageinf_t::find(own_icon ? item.id : model);
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "{%02x}", icon ? icon.colour() : 0);
        label = prefix;
        // The id is non-zero here, so is_stackable only asks whether the piece is identified. A
        // sealed piece that is still unidentified therefore turns red only while a unit wears it.
        if (item.is_equipment() && (item.flags & kItemSealed) &&
            (item.count_or_owner != 0 || item.is_stackable())) {
            label += "[ff8080]";
            red = true;
        }
    }
    if (item.is_unidentified() && !options.as_identified) {
        // Alternative 4 of the unknown text takes the model's name; without a model, alternative 0
        // stands alone.
        const std::int32_t unknown = master ? model_of(master) : 0;
        if (unknown == 0 || unknown == kNoModel)
            label += text_of(0, kUnknownItemText, 0);
        else
            label += insert(text_of(0, kUnknownItemText, 4), text_of(1, unknown, 0));
    } else {
        std::string name;
        const std::int32_t kind = master ? master.kind() : 0;
        if (item.is_equipment() && (kind == 7 || kind == 8)) {
            std::vector<std::int32_t> texts;
            const std::size_t slots = used_slots(item);
            for (std::size_t k = 0; k < slots; ++k)
                if (const std::int32_t text = append_name_text(item.append[k]); text != 0)
                    texts.push_back(text);
            // The mark is named only if a slot is left without a name: a one-slot piece with a
            // named append does not show it. Going in at the front, it takes the first-append
            // alternative and moves the others to the next one.
            if (texts.size() < slots && (item.flags & kItemMark))
                texts.insert(texts.begin(), kMarkNameText);
            for (std::size_t k = 0; k < texts.size(); ++k) {
                const std::int32_t index =
                    k == 0 ? (kind == 7 ? options.first_kind7 : options.first_kind8)
                           : (kind == 7 ? options.next_kind7 : options.next_kind8);
                const std::string append = text_of(0, texts[k], index);
                // Names nest through their "%s": "A %s" and then "B %s" give "A B %s", and the
                // item's own name fills the last gap below.
                name = k == 0 ? append : insert(name, append);
            }
        }
        const std::string own = text_of(1, item.id, options.name_index);
        label += name.empty() ? own : insert(name, own);
    }
    if (options.with_bonus && item.is_equipment() && item.modifier() != 0) {
        // Widened to 64 bits so that negating the lowest 32-bit modifier cannot overflow.
        const std::int64_t plus = item.modifier();
        label += (plus > 0 ? " +" : " -") + std::to_string(plus > 0 ? plus : -plus);
    }
    // Closes the red span after the plus value, so that is red too.
    if (red) label += "[]";
    return label;
}

std::string item_label_short(const item_t& item) {
    item_label_options_t options;
    options.first_kind7 = 5;
    options.next_kind7 = 3;
    options.first_kind8 = 10;
    options.next_kind8 = 8;
    options.as_identified = true;
    return item_label_text(item, options);
}

std::wstring item_label_with_count(const item_t& item) {
    // Default options leave out the colour prefix, the red span and the plus value, so a +3 piece
    // appears without its +3.
    std::string label = item_label_text(item, {});
    if (!item.is_equipment() && item.count() != 1) label += " x" + std::to_string(item.count());
    const std::wstring wide =
        to_wstring(basic_string_t<char>(label.c_str(), static_cast<std::int32_t>(label.size())));
    return std::wstring(kColourItem) + wide + kColourEnd;
}

std::int32_t use_value(const item_t& item) {
    const info::unitinf_t master(item.master);
    if (item.is_equipment() || !master || master.subtype() == 0) return kNoUseValue;
    const std::int32_t kind = master.kind();
    if (kind != 6 && kind != 10 && kind != 11) return kNoUseValue;
    return static_cast<std::int32_t>(master.ware_mask());
}

std::string item_description(const item_t& item) {
    if (!item.is_equipment()) {
        const info::unitinf_t master(item.master);
        // use_value comes first because it also rules out a missing master record before subtype
        // is read.
        if (use_value(item) == kNoUseValue || master.subtype() != kValueDescribed) return {};
        // The value takes the text's "%s"; a text without one is a sentence
        // of its own and stays as it is.
        const std::string text = text_of(1, item.id, 1);
        const std::size_t at = text.find("%s");
        if (at == std::string::npos) return text;
        return text.substr(0, at) + std::to_string(use_value(item)) + text.substr(at + 2);
    }
    constexpr std::int32_t kMarkDescription = 5;
    constexpr std::int32_t kFirstAppendDescription = 3;
    // An empty mark text falls through to the append descriptions.
    if (item.flags & kItemMark)
        if (std::string text = text_of(1, item.id, kMarkDescription); !text.empty()) return text;
    const std::size_t slots = used_slots(item);
    for (std::size_t k = 0; k < slots; ++k) {
        if (item.append[k] < 1) continue;
        // Append 1 reads alternative 4, and append 2 reads alternative 5, the same one the mark
        // uses.
        std::string text = text_of(1, item.id, item.append[k] + kFirstAppendDescription);
        if (!text.empty()) return text;
    }
    return {};
}

bool has_append(const item_t& item, std::int32_t append) {
    if (!item.is_equipment()) return false;
    const std::size_t slots = used_slots(item);
    // Compares the raw slot value, so asking for 0 is true when a used slot holds 0.
    for (std::size_t k = 0; k < slots; ++k)
        if (item.append[k] == append) return true;
    return false;
}

std::int32_t append_count(const item_t& item) {
    if (!item.is_equipment()) return 0;
    std::int32_t count = 0;
    const std::size_t slots = used_slots(item);
    // Counts ids without a name text as well, so the result can exceed the number of append names
    // in the label.
    for (std::size_t k = 0; k < slots; ++k)
        if (item.append[k] > 0) ++count;
    return count;
}

std::int32_t append_count_with_mark(const item_t& item) {
    return append_count(item) + ((item.flags & kItemMark) ? 1 : 0);
}

bool identical(const item_t& a, const item_t& b) {
    if (!item_t::same_kind(a, b)) return false;
    // Appends are not compared for ordinary items, because assigning one over an equipment piece
    // leaves the old appends in place.
    if (!a.is_equipment()) return a.count_or_owner == b.count_or_owner && a.extra == b.extra;
    // Both append slots are compared, even where the master record grants only one.
    return a.extra == b.extra && a.append == b.append && a.count_or_owner == b.count_or_owner;
}

}  // namespace vessik::data
