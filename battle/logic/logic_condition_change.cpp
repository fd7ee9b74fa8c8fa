/*
 * Turns the difference between two condition lists of a unit into calls on a callback object. The
 * form step boils each list down to four flags, picks a unit record from them, writes it to the
 * unit and only then reads hit points and scales for the report, so a callback sees the unit
 * already changed. A hug that ends likewise moves the freed unit before it is reported. A
 * successful take-over skips the form, state and level steps, but the hug step and the end lines
 * still run.
 */
#include "battle/logic/logic_condition_change.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/logic/turn_entries.h"
#include "battle/resolver/logic_resolver_entries.h"
#include "battle/units/cell_search.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/npc_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_object.h"
#include "battle/units/unit_view.h"
#include "battle/view/logic_view_entries.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {

namespace {

constexpr std::int32_t kFormP = 0x24000011;
constexpr std::int32_t kFormFlagCondition = 0x24000012;
constexpr std::int32_t kDisguiseCondition = 0x24000019;
constexpr std::int32_t kShrinkCondition = 0x24000035;
// The plain forms of 0x24000011: one shared form, and three by size class.
constexpr std::int32_t kSharedForm = 290;
constexpr std::int32_t kFormSizeOne = 291;
constexpr std::int32_t kFormSizeTwo = 292;
constexpr std::int32_t kFormSizeThree = 293;
constexpr std::int32_t kDisguiseMarker = 3;

// The ids must be ascending. On an unordered list the search can miss an id that is there, and a
// condition would then seem to have ended or begun when it did not.
bool has(const condition_ids_t& ids, std::int32_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
}

std::uint32_t party_byte(const unit::unit_t& unit) {
    return unit.flags() & 0xFFu;
}

// The shift binds tighter than the mask, so this reads bits 8 to 15: flags 0x0204 give 0x02 here
// and 0x04 from party_byte.
std::uint32_t hostile_byte(const unit::unit_t& unit) {
    return unit.flags() >> 8 & 0xFFu;
}

// A rare unit or one of the special party kinds shows a marker.
bool marked_kind(const unit::unit_t& unit) {
    return (hostile_byte(unit) & 0x04u) != 0 || (party_byte(unit) & 0x0Cu) != 0;
}

// The form flags of one condition list.
struct form_flags_t {
    bool p = false;  // 0x24000011
    bool q = false;  // disguised
    bool r = false;  // the form flag
    bool s = false;  // shrunk
};

form_flags_t form_flags(const unit::unit_t& unit, const condition_ids_t& ids) {
    form_flags_t flags;
    flags.p = has(ids, kFormP);
    flags.q = has(ids, kDisguiseCondition);
    // A disguise suppresses the form flag. The hostile bit is read from the unit as it is now, so
    // it counts the same for both lists; only the disguise or the flag condition can make this
    // value differ between them.
    flags.r = !flags.q && ((hostile_byte(unit) & 0x08u) != 0 || has(ids, kFormFlagCondition));
    flags.s = has(ids, kShrinkCondition);
    return flags;
}

// The footer's danger mark: 1 while the unit is weak enough to show it.
std::int32_t footer_flag(const unit::unit_t& unit) {
    return unit.is_in_danger() ? 1 : 0;
}

// The form record of 0x24000011: the shared form unless the unit is a boss
// or, not disguised, a marked kind; else the form of its size class.
info::unitinf_t plain_form(const unit::unit_t& unit, bool disguised) {
    // A disguise hides a marked kind but not a boss: a rare unit of size 1 gets 291 and, once
    // disguised, 290, while a boss of size 2 gets 292 either way.
    const bool shared = (hostile_byte(unit) & 0x02u) == 0 && (disguised || !marked_kind(unit));
    std::int32_t id = kSharedForm;
    if (!shared) {
        // A unit without a base record counts as size 0 and ends up with the size-one form; sizes
        // above 3 share the size-three form.
        const std::int32_t size = unit.base_record() ? unit.base_record().size() : 0;
        id = size >= 3 ? kFormSizeThree : size == 2 ? kFormSizeTwo : kFormSizeOne;
    }
    return info::find_unitinf(id);
}

void apply_form(unit::unit_t& unit, const form_flags_t& before, const form_flags_t& after,
                const condition_ids_t& after_ids, condition_callbacks_i& callbacks) {
    if (before.p == after.p && before.q == after.q && before.r == after.r && before.s == after.s)
        return;
    // One change that is not silenced is enough to show the actor. If 0x24000011 and the shrink
    // both change and only the first is silenced, the change is still shown. A change of the
    // disguise alone counts as not visible.
    bool visible = (before.p != after.p && !has(after_ids, kSilentFormA)) ||
                   (before.r != after.r && !has(after_ids, kSilentFormB)) ||
                   (before.s != after.s && !has(after_ids, kSilentFormC));

    act::text_t name;
    std::int32_t marker = 0;
    info::unitinf_t record;
    // Only an enemy unit takes on a disguise record; for another unit the condition still affects
    // the form flag, the plain form and the marker flag.
    if (after.q) {
        if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&unit)) {
            disguise_t disguise = disguise_name(*enemy);
            if (disguise.record) {
                name = std::move(disguise.name);
                marker = disguise.marker;
                record = disguise.record;
                visible = false;
            }
        }
    }
    // The plain form overrides the disguise's record and marker, but a disguise name already set
    // stays and goes into the footer.
    if (after.p) {
        if (const info::unitinf_t form = plain_form(unit, after.q)) {
            record = form;
            marker = 0;
        }
    }
    // With no special form chosen the unit goes back to its base record, which is also how an
    // ended form is undone.
    if (!record) record = unit.base_record();
    if (!record) return;

    // Both values must be read before set_form, because the rise below is measured against the old
    // maximum.
    const double old_max = unit.max_hp();
    const double old_hp = unit.current_hp();
    if (!unit.set_form(record, after.r, after.s, after.p ? 1 : 0)) return;

    const double new_max = unit.max_hp();
    // When a hostile unit loses the form flag its hit points are only fitted into the new range:
    // 80 with a new maximum of 50 becomes 50. The inner max keeps the upper bound at 1 or more, as
    // std::clamp needs bounds in order.
    if (hostile_byte(unit) != 0 && before.r && !after.r) {
        unit.set_hp_direct(std::clamp(unit.hp(), 1.0, std::max(1.0, new_max)), false);
    } else {
        // Only whole points count: a maximum going from 40.6 to 55.2 is a rise of 55 - 40 = 15, so
        // 30 hit points become 45. A lower or equal maximum writes nothing here.
        const double rise = std::floor(new_max) - std::floor(old_max);
        if (rise >= 1.0) unit.set_hp_direct(rise + old_hp, false);
    }

    act::footer_value_t footer;
    footer.name = std::move(name);
    footer.hp = unit.hp();
    footer.hp_max = unit.max_hp();
    footer.flag = footer_flag(unit);
    // The scale pair is passed on in swapped order: second becomes the callback's size and first
    // its shrink.
    const figure_scales_t scales = figure_scales(unit, after.s, after.q);
    const bool marker_flag = !after.q && marked_kind(unit);
    callbacks.modify_actor(scales.model_id, scales.second, scales.first, marker_flag, !visible,
                           static_cast<Interface::marker>(marker), footer);

    log_t& controller = unit_log_get(unit);
    if (const auto aura = floor_under_state(unit, controller)) callbacks.aura_decided(*aura);
}

void settle_hug(unit::unit_t& unit, const condition_ids_t& before, const condition_ids_t& after,
                condition_callbacks_i& callbacks) {
    const bool held_before = has(before, kHugCondition);
    const bool held_after = has(after, kHugCondition);
    if (held_before && !held_after) {
        // The result still carries the cell of the hold after the release, and the search for a
        // free place starts there. If nobody was held, nothing is moved or reported.
        const unit::released_hold_t released = unit::unit_t::release_hold(unit);
        if (!released.held) return;
        unit::unit_t& other = *released.held;
        const found_cell_t place = place_around(other, {released.cell.x, released.cell.y});
        // At least 1, so the area is never empty. Size 2 placed at (4, 7) covers the exclusive
        // rectangle (4, 7, 6, 9).
        const std::int32_t size = std::max(other.size(), 1);
        other.place({place.cell.x, place.cell.y, place.cell.x + size, place.cell.y + size},
                    other.direction());
        // Reported after the placement, since the emitters read the freed unit's new cell and
        // direction from it.
        callbacks.hug_changed(other, true);
    } else if (!held_before && held_after) {
        if (const auto target = unit.hug_target()) callbacks.hug_changed(*target, false);
    }
}

// End-line text of each condition id with one.
struct end_text_t {
    std::int32_t id;
    std::int32_t text;
};
// Related conditions can share a text, as 0x24000008 and 0x24000009 do. An id missing here ends
// without a line, except the hug, whose text is computed.
constexpr end_text_t kEndTexts[] = {
    {0x24000001, 24},  {0x24000002, 27},  {0x24000003, 30}, {0x24000004, 33},  {0x24000005, 36},
    {0x24000006, 39},  {0x24000008, 42},  {0x24000009, 42}, {0x2400000a, 50},  {0x2400000b, 50},
    {0x24000017, 50},  {0x2400000c, 53},  {0x2400000d, 53}, {0x2400000e, 56},  {0x2400000f, 56},
    {0x24000010, 65},  {0x24000011, 76},  {0x24000015, 47}, {0x2400001a, 171}, {0x2400001b, 68},
    {0x2400001f, 189}, {0x24000021, 192}, {0x24000022, 79}, {0x24000023, 227}, {0x24000032, 267},
    {0x24000035, 271}, {0x24000036, 274},
};
constexpr std::int32_t kHugEndText = 154;
constexpr std::int32_t kFlaggedEnd = 0x24000004;
constexpr std::int32_t kLateEnd = 0x24000015;
constexpr CL_TIMING kLateTiming = 2;

}  // namespace

act::text_t condition_end_text(const unit::unit_t& unit, std::int32_t id, std::int32_t hug_variant,
                               CL_TIMING& timing, bool& flag) {
    // Both outputs are reset first, so an early return leaves them neutral whatever the caller
    // passed in.
    timing = 0;
    flag = false;
    std::int32_t text = 0;
    if (id == kHugCondition) {
        // Only the low byte counts: variant 0x102 gives 154 + 2 = 156.
        text = kHugEndText + (hug_variant & 0xFF);
    } else {
        for (const end_text_t& entry : kEndTexts)
            if (entry.id == id) text = entry.text;
    }
    if (text == 0) return {};
    if (id == kFlaggedEnd) flag = true;
    if (id == kLateEnd) timing = kLateTiming;
    data::text_builder_t line = data::text_table().plain(text);
    unit::append_colored_name(line, unit);
    return line.to_text();
}

disguise_t disguise_name(unit::npc_unit_t& unit) {
    ai_t& controller = unit_ai_get(unit);
    // The item is rolled once and kept with the unit's controller, so repeated calls show the same
    // disguise for as long as it stays there.
    if (!controller.held_item)
        controller.held_item =
            std::make_unique<held_item_t>(unit::npc_unit_t::roll_held_item(unit));
    disguise_t disguise;
    const info::unitinf_t record = info::find_unitinf(controller.held_item->id);
    if (!record) return disguise;
    disguise.name = data::text_table().get(1, record.id());
    disguise.marker = kDisguiseMarker;
    disguise.record = record;
    return disguise;
}

void apply_condition_change(unit::unit_t& unit, const condition_ids_t& before,
                            const condition_ids_t& after, const quiet_set_t& quiet,
                            std::int32_t hug_variant, condition_callbacks_i& callbacks) {
    // Keeps the unit alive while a take-over may release it.
    const std::shared_ptr<unit::object_t> keep = unit.weak_from_this().lock();
    bool taken_over = false;
    // Asked before the other steps because a hand-over makes the form, state and level work on
    // this unit pointless.
    if (has(before, kTakeOverCondition) && !has(after, kTakeOverCondition))
        taken_over = callbacks.take_over();

    if (!taken_over) {
        apply_form(unit, form_flags(unit, before), form_flags(unit, after), after, callbacks);
        if (has(before, kStateSixCondition) != has(after, kStateSixCondition))
            callbacks.state6_changed(has(after, kStateSixCondition));
        // The level comes back only when the drain ends, and not for a unit with party bit 0x01,
        // the player.
        if (has(before, kDrainCondition) && !has(after, kDrainCondition) &&
            (party_byte(unit) & 0x01u) == 0) {
            const level_restore_t restored = restore_drained_level(unit, 1);
            if (restored.restored) callbacks.level_restored(restored.change.change, restored.text);
        }
    }

    settle_hug(unit, before, after, callbacks);

    // Lines come out in ascending id order, because the list is sorted.
    for (const std::int32_t id : before) {
        if (has(after, id) || quiet.contains(id)) continue;
        CL_TIMING timing = 0;
        bool flag = false;
        const act::text_t text = condition_end_text(unit, id, hug_variant, timing, flag);
        if (!text.empty()) callbacks.end_line(text, timing, flag);
    }
}

}  // namespace vessik::battle::logic
