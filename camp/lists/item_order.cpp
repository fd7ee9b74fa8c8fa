// The item list order.
#include "camp/lists/item_order.h"

#include <algorithm>
#include <vector>

#include "core/rounding.h"
#include "data/items/item_labels.h"
#include "data/records/master_tables.h"
#include "data/records/passive_table.h"
#include "data/records/unit_record.h"

namespace vessik::camp {
namespace {

constexpr std::int32_t kNotWorn = 0x7FFFFFFD;
constexpr std::int32_t kOtherOwnerOffset = 0x7FFF;
constexpr std::int32_t kMissing = 0x7FFFFFFF;

std::int64_t owner_key(const data::item_t& item, std::int32_t player) {
    const std::int32_t owner = item.is_equipment() ? item.count_or_owner : 0;
    if (owner == 0) return kNotWorn;
    return owner == player ? owner : std::int64_t{owner} + kOtherOwnerOffset;
}

std::int32_t kind_of(info::unitinf_t master) {
    return master ? master.kind() : kMissing;
}

// The strength the list orders equipment (and kind-6 items) by: the
// bonuses the item gives for the base stats, summed and rounded half to
// even.
double strength(const data::item_t& item, const stat_block_t& base) {
    data::bonus_accumulators_t bonus;
    data::item_bonus(item, bonus, base);
    double sum = bonus.base;
    for (const std::int32_t value : bonus.values) sum += value;
    return round_half_even_double(sum);
}

// Items whose use effects are compared: the effect type of the item's skill
// record (its effect kind), and the parameter block after it: the first
// integer parameter holds the flags byte (type 2) or the stat selector
// (type 3), the second the target kind, the real parameters the factors.
constexpr std::int32_t kScaledEffect = 2;
constexpr std::int32_t kStatEffect = 3;

double scaled_effect_value(const info::skillinf_t& effect, const stat_block_t& s) {
    const auto flags = static_cast<std::uint8_t>(effect.param(0));
    const double m = effect.weight(0);
    const double b = effect.weight(1);
    double x = b + s[1];
    if (flags & 0x10)
        x = b;
    else if (flags & 0x04)
        x = b + s[0];
    else if (flags & 0x08)
        x = s[0] * 0.5 + b;
    else if (flags & 0x02)
        x = b + s[3];
    const double factor = m >= 1 ? (m - 1) + 1 : m;
    return std::max(1.0, std::max(1.0, x) * factor);
}

double stat_effect_value(const info::skillinf_t& effect, const stat_block_t& s) {
    const std::int32_t selector = effect.param(0);
    const double stat =
        selector >= 1 && selector <= 4 ? s[static_cast<std::size_t>(selector - 1)] : 0;
    const double p = effect.weight(0);
    const double q = effect.weight(1);
    const double r = effect.weight(2);
    return std::max(1.0, (p * stat + q) * r);
}

// Compares the use effects of two ordinary items; 0 when they are not
// compared or equal, -1 when a goes first, 1 when b does.
int compare_effects(const data::item_t& a, const data::item_t& b, const stat_block_t& base) {
    const info::skillinf_t ea = info::skillinf_by_id(a.id);
    const info::skillinf_t eb = info::skillinf_by_id(b.id);
    if (!ea || !eb || ea.effect_kind() != eb.effect_kind()) return 0;
    double va = 0;
    double vb = 0;
    if (ea.effect_kind() == kScaledEffect) {
        va = scaled_effect_value(ea, base);
        vb = scaled_effect_value(eb, base);
    } else if (ea.effect_kind() == kStatEffect && ea.param(1) == eb.param(1)) {
        va = stat_effect_value(ea, base);
        vb = stat_effect_value(eb, base);
    }
    if (va == vb) return 0;
    return va < vb ? -1 : 1;
}

// The item's own copy skips the words an item of its kind does not use;
// moving records around must keep every word.
void copy_whole(data::item_t& to, const data::item_t& from) {
    to = from;
    to.append = from.append;
}

}  // namespace

bool item_goes_before(const data::item_t& a, const data::item_t& b, std::int32_t player,
                      const stat_block_t& base) {
    if (const auto ka = owner_key(a, player), kb = owner_key(b, player); ka != kb) return ka < kb;
    const info::unitinf_t ma(a.master);
    const info::unitinf_t mb(b.master);
    const bool a_known = !a.is_unidentified();
    const bool b_known = !b.is_unidentified();
    if (!(a_known && b_known) && !(ma && mb && ma.id() != mb.id())) return a_known && !b_known;
    const std::uint32_t order_a = ma ? ma.list_order() : kMissing;
    const std::uint32_t order_b = mb ? mb.list_order() : kMissing;
    if (order_a != order_b) return order_a < order_b;
    const std::int32_t kind_a = kind_of(ma);
    const std::int32_t kind_b = kind_of(mb);
    if (kind_a != kind_b) return kind_a < kind_b;
    // Kind 7 is ordered by its equipment type inside the kind.
    if (kind_a == 7 && ma.equip_type() != mb.equip_type()) return ma.equip_type() < mb.equip_type();
    const bool both_equipment = a.is_equipment() && b.is_equipment();
    if (both_equipment) {
        const std::int32_t appends_a = data::append_count_with_mark(a);
        const std::int32_t appends_b = data::append_count_with_mark(b);
        if (appends_a != appends_b) return appends_a > appends_b;
    }
    if (a_known && b_known && (both_equipment || (kind_a == 6 && kind_b == 6))) {
        const double sa = strength(a, base);
        const double sb = strength(b, base);
        if (sa != sb) return sa < sb;
    } else if (a_known && b_known && !a.is_equipment() && !b.is_equipment()) {
        if (const int effects = compare_effects(a, b, base); effects != 0) return effects < 0;
    }
    if (!a.is_equipment() && !b.is_equipment() && a.count_or_owner != b.count_or_owner)
        return a.count_or_owner > b.count_or_owner;
    return false;
}

void organise_items(data::item_list_t& list, std::int32_t player, const stat_block_t& base) {
    list.consolidate();
    std::vector<data::item_t>& items = list.items();
    // A bottom-up merge sort of our own: it takes the right-hand record only
    // when it goes strictly before the left-hand one, so it is stable and
    // stays well-defined for an order that is not a strict weak order.
    const auto before = [&](const data::item_t& a, const data::item_t& b) {
        return item_goes_before(a, b, player, base);
    };
    std::vector<data::item_t> buffer(items.size());
    for (std::size_t width = 1; width < items.size(); width *= 2) {
        for (std::size_t left = 0; left < items.size(); left += 2 * width) {
            const std::size_t middle = std::min(left + width, items.size());
            const std::size_t right = std::min(left + 2 * width, items.size());
            std::size_t i = left;
            std::size_t j = middle;
            std::size_t out = left;
            while (i < middle && j < right)
                copy_whole(buffer[out++], before(items[j], items[i]) ? items[j++] : items[i++]);
            while (i < middle) copy_whole(buffer[out++], items[i++]);
            while (j < right) copy_whole(buffer[out++], items[j++]);
        }
        items.swap(buffer);
    }
    list.mark_changed();
}

}  // namespace vessik::camp
