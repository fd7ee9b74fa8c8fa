// The rules of single items: making, comparing and sorting them, whether a
// unit may wear them, their append modifiers, their identification and the
// roll that finishes a new equipment piece.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "data/items/item.h"
#include "data/items/item_queries.h"
#include "data/items/item_rules.h"
#include "data/records/master_tables.h"
#include "data/records/passive_table.h"
#include "data/rules/config.h"
#include "data/rules/game_mode.h"
#include "data/rules/game_style.h"
#include "data/save/script_vars.h"
#include "platform/win/byte_order.h"

namespace vessik::data {

namespace {

// Flag bits that stay in the compared low byte of the flag word.
constexpr std::uint32_t kComparedLowFlags = 0xB9;
constexpr std::int32_t kPassiveKindEffect = 2;

info::unitinf_t master_of(const item_t& item) {
    return info::unitinf_t(item.master);
}
// An item without a master record reads as having the flag clear, so callers need no null check of
// their own.
bool master_flag68(const item_t& item, std::uint8_t bit) {
    return item.master && (master_of(item).flags68() & bit) != 0;
}
bool master_flag69(const item_t& item, std::uint8_t bit) {
    return item.master && (master_of(item).flags69() & bit) != 0;
}
std::uint32_t mask_word(const std::uint8_t* record) {
    return win::ReadLe32(record + kMasterStackWord);
}

// The flag word as the list compares it: the identification rule applied to
// an item with neither identification flag, the low byte under 0xB9.
std::uint32_t compared_flags(const item_t& item) {
    // The rule is applied to a copy, so comparing never writes an identification flag into the
    // item. The mask drops bits 1, 2 and 6: items that differ only there still count as the same
    // kind.
    std::uint32_t flags = item.flags;
    if ((flags & (kItemUnidentified | kItemIdentified)) == 0)
        flags |= master_flag68(item, kMasterAlwaysIdentified) ? kItemIdentified : kItemUnidentified;
    return (flags & 0xFFFFFF00u) | (flags & kComparedLowFlags);
}

void set_identified(item_t& item, bool identified) {
    // Both flags are cleared first so that exactly one of the two is set afterwards.
    item.flags &= ~(kItemUnidentified | kItemIdentified);
    item.flags |= identified ? kItemIdentified : kItemUnidentified;
}

std::size_t append_slots(const item_t& item) {
    return master_flag68(item, kMasterTwoAppendSlots) ? 2 : 1;
}

// The append engine lives in "ivalue"; a zero state is first seeded by one
// step of the program's engine.
Xorshift::xorshift_t<32> load_append_engine() {
    // Zero has to be replaced because a xorshift state of zero only ever yields zero. The seed is
    // stored at once, so the next load continues from it.
    std::int32_t state = ivalue_at(kAppendEngineVar);
    if (state == 0) {
        state = static_cast<std::int32_t>(core::random_u32());
        set_ivalue(kAppendEngineVar, state);
    }
    return Xorshift::xorshift_t<32>{static_cast<std::uint32_t>(state)};
}

// The drop record of `id` for the difficulty when it takes part under the
// current style, else the style table's.
info::droppedinf_t drop_record(std::uint32_t id, std::int32_t difficulty) {
    const info::droppedinf_t record = info::dropped_for_difficulty_find(id, difficulty);
    if (record && info::drop_available(record, game_style())) return record;
    return info::dropped_for_mode_find(id);
}
double drop_weight(std::uint32_t id, const drop_context_t& drop) {
    const info::droppedinf_t record = drop_record(id, drop.difficulty);
    return record ? info::interpolate_percent(record, drop.floor_level) : 0.0;
}

std::int32_t round_even(double value) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int32_t>(std::nearbyint(value));
}

}  // namespace

std::uint32_t uniform_index(Xorshift::xorshift_t<32>& engine, std::uint32_t count) {
    constexpr std::uint32_t kMax = 0xFFFFFFFFu;
    for (;;) {
        const std::uint32_t r = engine.next();
        // Draws from an incomplete last block are thrown away so that each remainder is equally
        // likely. With count 3 only r = 0xFFFFFFFF is redrawn; with count 2 the last block is
        // complete and every draw is accepted. A count of 0 would divide by zero.
        if (r / count < kMax / count || kMax % count == count - 1) return r % count;
    }
}

identify_state_t identify_map_t::state(std::int32_t id) const {
    if (id == 0) return {};
    const auto found = entries_.find(id);
    return found == entries_.end() ? identify_state_t{} : found->second;
}

bool identify_map_t::identify(std::int32_t id) {
    // An id already at {2, 1} returns false and leaves stale_ alone, so true means that the map
    // really changed.
    if (id == 0 || state(id) == identify_state_t{2, 1}) return false;
    entries_[id] = {2, 1};
    stale_ = true;
    return true;
}

void identify_map_t::record_outcome(std::int32_t id, std::uint8_t outcome_plus_one) {
    // Outcomes are stored plus one, 1 for unknown and 2 for known, which leaves 0 to mean that
    // nothing was decided yet. The entry is created if needed, and its identified field is not
    // touched.
    entries_[id].outcome = outcome_plus_one;
    stale_ = true;
}

item_t item_t::make(const std::uint8_t* master, std::int32_t mode) {
    item_t item;
    if (master == nullptr) return item;
    const info::unitinf_t record(master);
    item.id = record.id();
    item.master = master;
    const std::int32_t kind = record.kind();
    if (kind >= 7 && kind <= 9) item.flags = kItemEquipment;
    // Mode 0 sets neither flag, which leaves the choice to a later decide_identified.
    if (item.id != 0 && mode == 1) item.flags |= kItemUnidentified;
    if (item.id != 0 && mode >= 2) item.flags |= kItemIdentified;
    // The field holds the wearer for equipment, 0 being nobody, and the stack size for everything
    // else, which starts at one unit.
    item.count_or_owner = item.is_equipment() ? 0 : 1;
    return item;
}

bool item_t::same_kind(const item_t& a, const item_t& b) {
    // count_or_owner is left out on purpose of the comparison: stacks of different size, or a worn
    // and an unworn piece, are still the same kind.
    if (a.id != b.id || compared_flags(a) != compared_flags(b)) return false;
    if (!a.is_equipment()) return true;
    return a.extra == b.extra && a.append == b.append;
}

bool item_t::less(const item_t& a, const item_t& b) {
    if (a.id != b.id) return a.id < b.id;
    const std::uint32_t fa = compared_flags(a);
    const std::uint32_t fb = compared_flags(b);
    if (fa != fb) return fa < fb;
    // Among equal ids and flags, stacks come before equipment. Unlike same_kind, the order also
    // looks at the count or owner, so two entries of the same kind can still have a fixed order;
    // an unworn piece (owner 0) precedes one worn by a positive owner id.
    if (a.is_equipment() != b.is_equipment()) return !a.is_equipment();
    if (!a.is_equipment()) {
        if (a.count_or_owner != b.count_or_owner) return a.count_or_owner < b.count_or_owner;
        return a.extra_real() < b.extra_real();
    }
    return std::make_tuple(a.modifier(), a.append, a.count_or_owner) <
           std::make_tuple(b.modifier(), b.append, b.count_or_owner);
}

std::int32_t item_t::equip_error(std::int32_t owner) const {
    if (owner == 0) return kItemNoOwner;
    if (id == 0 || master == nullptr || !is_equipment()) return kItemInvalid;
    switch (master_kind(*this)) {
        case 8:
        case 9:
            return kItemAllowed;
        case 7: {
            const info::unitinf_t wearer = info::find_unitinf(owner);
            if (!wearer) return kItemNoOwner;
            // The same word is read from the wearer's and the item's record, and one shared bit is
            // enough: 0110 and 0100 match, while a word of 0 matches nothing. Kinds 8 and 9 return
            // earlier, without looking the owner up.
            return (mask_word(wearer.bytes()) & mask_word(master)) != 0 ? kItemAllowed
                                                                        : kItemWrongKind;
        }
        default:
            return kItemWrongKind;
    }
}

bool item_t::add_append(std::int32_t code) {
    if (code <= 0 || !is_equipment()) return false;
    // Seal and mark are flag bits, so they are handled before the slots and never use one up.
    if (code == kSealAppend) {
        if (master_flag68(*this, kMasterSealsWhenEquipped) || (flags & kItemSealed) != 0)
            return false;
        flags |= kItemSealed;
        return true;
    }
    const std::int32_t kind = master_kind(*this);
    if (kind != 7 && kind != 8) return false;
    if (code == kMarkAppend) {
        if (unordered_multimap_ex::contains_record(*this, kPassiveKindEffect, kMarkPassiveId))
            return false;
        flags |= kItemMark;
        return true;
    }
    // With a single slot the new code replaces whatever is there; only the identical code is
    // refused.
    if (append_slots(*this) == 1) {
        if (append[0] == code) return false;
        append[0] = code;
        return true;
    }
    // An empty slot is taken without comparing codes, so {5, 0} given 5 becomes {5, 5}.
    for (std::int32_t& slot : append) {
        if (slot < 1) {
            slot = code;
            return true;
        }
    }
    // Both slots are full from here on, so something must be replaced. Code 1 may not be doubled
    // this way: {1, 4} given 1 is refused. For other codes the slots holding a different code are
    // the candidates: {5, 3} given 5 replaces the 3, and {5, 5} given 5 has none left.
    if (code == 1 && (append[0] == 1 || append[1] == 1)) return false;
    std::array<std::size_t, 2> candidates{};
    std::uint32_t count = 0;
    for (std::size_t k = 0; k < append.size(); ++k)
        if (append[k] != code) candidates[count++] = k;
    if (count == 0) return false;
    std::size_t chosen = candidates[0];
    // The stored engine advances only when there is a real choice between two slots; a lone
    // candidate costs no draw.
    if (count > 1) {
        Xorshift::xorshift_t<32> engine = load_append_engine();
        chosen = candidates[uniform_index(engine, count)];
        set_ivalue(kAppendEngineVar, static_cast<std::int32_t>(engine.x));
    }
    append[chosen] = code;
    return true;
}

bool item_t::try_append(std::int32_t code) {
    if (!is_equipment()) return false;
    // The trial runs the real add_append and then puts back all that it can change in the item,
    // plus the stored engine state. Without the latter, merely asking would shift which slot a
    // later append replaces.
    const auto saved_append = append;
    const std::uint32_t saved_flags = flags;
    const std::int32_t saved_engine = ivalue_at(kAppendEngineVar);
    const bool result = add_append(code);
    append = saved_append;
    flags = saved_flags;
    set_ivalue(kAppendEngineVar, saved_engine);
    return result;
}

bool item_t::decide_identified(std::int32_t seal, std::int32_t mode,
                               const identify_context_t& context) {
    // A seal of -1 removes the seal, 0 leaves it as it is, and any other value sets it. This
    // happens even when the item has no id or there is no map.
    if (is_equipment() && seal == -1) flags &= ~kItemSealed;
    if (is_equipment() && seal != 0 && seal != -1) flags |= kItemSealed;
    if (id == 0) return false;
    if (context.map == nullptr) {
        set_identified(*this, true);
        return false;
    }
    identify_state_t state = context.map->state(id);
    // The return value tells whether the id had an outcome before this call. The first item of an
    // id decides it, and later ones reuse the recorded outcome instead of rolling again.
    const bool had_entry = state.outcome != 0;
    if (!had_entry) {
        bool known;
        // The always-identified flag is tested first and wins when a master carries both flags;
        // only masters with neither reach the roll.
        if (master_flag68(*this, kMasterAlwaysIdentified)) {
            known = true;
        } else if (master_flag69(*this, kMasterNeverIdentified)) {
            known = false;
        } else {
            const double rate = battle_config().get_real(is_equipment() ? 38 : 39, 0.0);
            Xorshift::streak_state_t none;
            Xorshift::xorshift_t<64> idle;
            known = Xorshift::streak_chance(context.streak ? *context.streak : none, rate,
                                            context.engine ? *context.engine : idle);
        }
        state.outcome = known ? 2 : 1;
        context.map->record_outcome(id, state.outcome);
    }
    // identify() has marked this id, so its items show as identified whatever the mode, seal or
    // wearer.
    if (state.outcome == 2 && state.identified != 0) {
        set_identified(*this, true);
        return had_entry;
    }
    const bool known = state.outcome == 2;
    // The order of these tests is the priority. The recorded outcome comes last and reaches only
    // items carrying neither flag, so an item flagged earlier is not changed by it.
    if (mode >= 2 || master_flag68(*this, kMasterAlwaysIdentified)) {
        set_identified(*this, true);
    } else if (master_flag68(*this, kMasterSealsWhenEquipped) || mode == 1) {
        set_identified(*this, false);
    } else if (is_sealed_and_worn(*this)) {
        set_identified(*this, false);
    } else if ((flags & (kItemUnidentified | kItemIdentified)) == 0) {
        set_identified(*this, known);
    }
    return had_entry;
}

void item_t::roll_equipment(const drop_context_t& drop, equipment_engines_t& engines,
                            std::int32_t seal, std::int32_t mode) {
    const std::int32_t kind = master_kind(*this);
    if (kind == 7 || kind == 8) {
        // The rolls use a copy while the shared engine moves exactly one step, so each weapon or
        // armour costs it the same, however many draws its slots and plus value take. The mark,
        // seal and identification engines are used directly.
        Xorshift::xorshift_t<64> roll = engines.append;
        engines.append.next();
        std::int32_t own = 0;
        for (const info::passiveinf_t record : info::passive_table().equal_range(id)) {
            const std::int32_t k = record.kind();
            if (kind == 7 ? (k == 2 || k == 21) : k == 3) ++own;
        }
        const std::size_t slots = append_slots(*this);
        // Taken before the loop fills anything: mark and seal are rolled at most once, and only
        // for a piece that arrived with no append and no mark.
        const bool had_none = std::all_of(append.begin(), append.begin() + slots,
                                          [](std::int32_t v) { return v < 1; }) &&
                              (flags & kItemMark) == 0;
        bool first_turn = true;
        for (std::size_t slot = 0; slot < slots; ++slot) {
            if (append[slot] >= 1) continue;
            std::vector<Xorshift::weighted_t<std::int32_t>> weights;
            double sum = 0.0;
            for (const std::int32_t v : {1, 3, 4, 5, 6, 7, 8, 9}) {
                const double weight = drop_weight(info::drop_group_id(v, kind == 7), drop);
                if (weight <= 0.0) continue;
                weights.push_back({weight, v});
                sum += weight;
            }
            // The chance is the mean of the positive weights: weights 2 and 4 give 6 / 2 = 3. The
            // empty test also avoids dividing by zero. add_append fills the first empty slot, so
            // after a miss on slot 0 a success on the second turn lands in slot 0.
            if (!weights.empty() &&
                Xorshift::chance(roll, sum / static_cast<double>(weights.size())))
                add_append(Xorshift::pick_weighted(roll, weights, sum));
            if (first_turn && had_none) {
                const double mark = drop_weight(info::drop_group_id(19, kind == 7), drop);
                // The chance is called before the passive check, so whether the item may carry a
                // mark does not affect the use of the mark engine.
                if (Xorshift::chance(engines.mark, mark) &&
                    !unordered_multimap_ex::contains_record(*this, kPassiveKindEffect,
                                                            kMarkPassiveId))
                    flags |= kItemMark;
                if (drop.floor_serial != kNoSealFloorSerial) {
                    const double sealing = drop_weight(kSealAppend, drop);
                    if (Xorshift::chance(engines.seal, sealing) &&
                        !master_flag68(*this, kMasterSealsWhenEquipped) &&
                        (flags & kItemSealed) == 0)
                        flags |= kItemSealed;
                }
            }
            first_turn = false;
        }
        // This must precede the count below, because the forced append counts as a used slot
        // there.
        if (master_flag69(*this, kMasterForcedAppend) &&
            std::none_of(append.begin(), append.end(),
                         [](std::int32_t v) { return v >= 1 && v <= 9; }))
            add_append(1);

        const std::int32_t used = static_cast<std::int32_t>(std::count_if(
            append.begin(), append.begin() + slots, [](std::int32_t v) { return v >= 1; }));
        const std::int32_t k = own + used;
        config_t& config = battle_config();
        const double v101 = config.get_real(101, 1.0);
        const double v102 = config.get_real(102, 0.0);
        const double v103 = config.get_real(103, 99.0);
        const double v104 = config.get_real(104, 0.0);
        // Linear between the two floor levels and not clamped outside them; equal levels would
        // divide by zero, hence the test. With levels 1 and 99 and factors 0 and -2, floor 50
        // gives t = 0.5 and f = -1, so k = 3 makes s = -3.
        const double t = v103 == v101 ? 1.0 : (drop.floor_level - v101) / (v103 - v101);
        const double f = v104 == v102 ? v102 : v102 + (v104 - v102) * t;
        const std::int32_t s = round_even(k * f);
        const extra_range_t& range = kind == 7 ? drop.range_kind7 : drop.range_kind8;
        std::int32_t lo = range.lo;
        std::int32_t hi = range.hi;
        // A positive s raises the lower end and a negative one reduces the upper end: 0 to 10 with
        // s = -3 becomes 0 to 7. If the ends meet or cross, lo is taken without a draw.
        if (s > 0) lo += s;
        if (s < 0) hi += s;
        const std::int32_t r = lo >= hi ? lo : Xorshift::pick(roll, lo, hi);
        const float base = win::ReadLeFloat(master + kMasterBonusBase);
        const std::int32_t limit = config.get_int(10, 99);
        // The sign is dropped because std::clamp needs its lower bound not above its upper one.
        const std::int32_t bound = limit < 0 ? -limit : limit;
        const std::int32_t value =
            std::clamp(round_even(r - static_cast<double>(base)), -bound, bound);
        extra = static_cast<std::uint32_t>(value);
    }
    // This comes last because a seal of -1 also removes a seal rolled above; passing 0 keeps it.
    decide_identified(seal, mode, {drop.identify_map, &engines.identify, &engines.identify_streak});
}

void item_t::finish_new(const drop_context_t* drop, equipment_engines_t& engines) {
    if (is_equipment() && drop != nullptr) {
        roll_equipment(*drop, engines, -1, 2);
        return;
    }
    // Without a drop context the map is null, and decide_identified then marks the item identified
    // without rolling.
    identify_map_t* map = drop ? drop->identify_map : nullptr;
    decide_identified(-1, 2, {map, &engines.identify, &engines.identify_streak});
}

}  // namespace vessik::data
