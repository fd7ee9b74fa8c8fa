// Refinement, appends and forgetting of the party's items (see the header).
#include "battle/actions/item_actions.h"

#include <algorithm>
#include <vector>

#include "battle/acts/act_random.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/use_context.h"
#include "battle/units/object_names.h"
#include "data/items/item.h"
#include "data/items/item_labels.h"
#include "data/items/item_queries.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kRefineCapConfig = 10;
constexpr std::int32_t kRefineCapDefault = 99;
constexpr std::int32_t kRefinedText = 99;
constexpr std::int32_t kSealedText = 81;
constexpr std::int32_t kMarkedText = 100;
constexpr std::int32_t kAppendedText = 101;
constexpr std::int32_t kForgotText = 103;
constexpr std::int32_t kSealAppend = 0x29;
constexpr std::int32_t kMarkAppend = 0x13;
constexpr std::int32_t kWeaponKind = 7;
constexpr std::int32_t kForgetCue = 13;
constexpr std::size_t kForgetStream = 29;
constexpr std::uint8_t kObjectRecord = 0x02;    // byte 70 of the unit record
constexpr std::uint8_t kReactingRecord = 0x20;  // byte 70 of the unit record
constexpr std::uint8_t kAlwaysKnown = 0x01;     // byte 68 of the master record
constexpr std::uint32_t kIdentification = data::kItemUnidentified | data::kItemIdentified;
// Fewer forgettable items than this are all forgotten, whatever the count.
constexpr std::size_t kForgetAllBelow = 3;

std::vector<data::item_t>& party_items() {
    return data::sections().items.change().items;
}

// The owner id items carry for the unit: the id of its unit record.
std::int32_t owner_id(const unit::unit_t& unit) {
    // Reads the base record, while forget_item_t::apply tests the flags of the current record; the
    // ids compared here must come from the same record that the items were given.
    return unit.base_record().id();
}

// The owner an item names; 0 for an item that is no equipment.
std::int32_t owner_of(const data::item_t& item) {
    // The field holds a count for stacks and an owner for equipment. Without the equipment test a
    // stack of 3 would look like a piece worn by the unit with record id 3.
    return item.is_equipment() ? item.count_or_owner : 0;
}

act::text_t item_line(std::int32_t text, const data::item_t& item) {
    data::text_builder_t line = data::text_table().plain(text);
    return line.set_slot(data::kSlotItem, data::item_label_with_count(item).c_str()).to_text();
}

// An item that may be forgotten whatever its identification: it has a
// master record that does not always identify it, it is not worn and its
// id is not empty.
bool may_forget(const data::item_t& item) {
    // The null test must come first, since the flags are read from the master record.
    return item.master != nullptr && (info::unitinf_t(item.master).flags68() & kAlwaysKnown) == 0 &&
           owner_of(item) == 0 && item.id != 0;
}

bool forgettable(const data::item_t& item) {
    // The two bits give four states. Identified alone and both bits together pass; unidentified
    // alone and neither bit do not, as there is nothing to forget.
    const std::uint32_t bits = item.flags & kIdentification;
    return may_forget(item) && (bits == data::kItemIdentified || bits == kIdentification);
}

void unidentify(data::item_t& item) {
    // Both bits change together, so the item fails forgettable afterwards and is not counted as
    // forgettable again.
    item.flags = (item.flags & ~data::kItemIdentified) | data::kItemUnidentified;
}

std::size_t count_forgettable(const std::vector<data::item_t>& items) {
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), forgettable));
}

}  // namespace

bool refine_t::global_before_compute(target_list_t& /*targets*/) {
    const std::int32_t owner = owner_id(*user->unit);
    std::vector<data::item_t>& items = party_items();
    // Only the first match in belongings order is refined, even if the user wears several pieces
    // of that kind.
    const auto found = std::find_if(items.begin(), items.end(), [&](const data::item_t& item) {
        return data::master_kind(item) == effect.param(1) && owner_of(item) == owner;
    });
    if (found == items.end()) return false;
    data::item_t& item = *found;
    const std::int64_t old = item.is_equipment() ? item.modifier() : 0;
    const std::int64_t cap = ::battle_config().get_int(kRefineCapConfig, kRefineCapDefault);
    // The cap limits the sum, not the step: with 98 before, p0 of 3 and a cap of 99, the result is
    // 99 and the logged rise is 1.
    const std::int64_t raised = std::min(old + effect.param(0), cap);
    if (raised == old) return true;
    // The label is built before the write, so the log names the piece as it was before its
    // refinement changed.
    const std::wstring label = data::item_label_with_count(item);
    item.extra = static_cast<std::uint32_t>(static_cast<std::int32_t>(raised));
    // The piece was written directly in the belongings, so their saved form has to be marked out
    // of date by hand; returning early above skips this because nothing changed.
    data::invalidate_items();
    // A negative p0 lowers the refinement. That is stored like a rise but gets no log line.
    if (raised > old) {
        data::text_builder_t line = data::text_table().plain(kRefinedText);
        line.set_slot(data::kSlotItem, label.c_str())
            .set_number(static_cast<std::int32_t>(raised - old));
        push_show_log<4>(*act, line.to_text());
    }
    return true;
}

bool append_t::global_before_compute(target_list_t& /*targets*/) {
    if (effect.param(1) == 0) return true;
    const std::int32_t code = effect.param(0);
    const std::int32_t owner = owner_id(*user->unit);
    for (data::item_t& item : party_items()) {
        if (data::master_kind(item) != kWeaponKind || owner_of(item) != owner) continue;
        // add_append works on the piece in place, so the texts that name it as it was need this
        // copy.
        const data::item_t before = item;
        // A piece that does not take the append is passed over without a log line, and the loop
        // goes on to the next worn piece.
        if (!item.add_append(code)) continue;
        data::invalidate_items();
        if (code == kSealAppend) {
            push_show_log<4>(*act, item_line(kSealedText, before));
        } else if (code == kMarkAppend) {
            push_show_log<4>(*act, item_line(kMarkedText, before));
        } else {
            data::text_builder_t line = data::text_table().plain(kAppendedText);
            line.set_slot(data::kSlotItem, data::item_label_with_count(before).c_str())
                .set_slot(data::kSlotItem, data::item_label_with_count(item).c_str());
            push_show_log<4>(*act, line.to_text());
        }
    }
    return true;
}

bool forget_item_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    const info::unitinf_t& record = unit.current_record();
    // The target must have been hit with a result of at least 2, have 1 hp or more, be a party
    // unit and carry no object flag; otherwise no item is touched and no random number is drawn.
    if (subject.hit_result < 2 || unit.hp() < 1.0 ||
        (record && (record.flags70() & kObjectRecord)) || !is_player_unit(unit))
        return false;

    std::vector<data::item_t>& items = party_items();
    Xorshift::xorshift_t<32>& engine = action_stream(kForgetStream);
    const bool quiet = effect.param(2) != 0;
    // This reorders the belongings themselves, so it has to come before pointers to single items
    // are collected below. It also draws from the same stream, so a quiet use makes a different
    // later choice.
    if (quiet) shuffle_weighted(engine, items.begin(), items.end());

    std::vector<data::item_t*> chosen;
    for (data::item_t& item : items)
        if (forgettable(item)) chosen.push_back(&item);
    if (chosen.size() < kForgetAllBelow) {
        // This pass uses the wider test, may_forget, so items with neither identification bit are
        // marked unidentified too. Worn pieces and items their master record keeps known are still
        // spared.
        for (data::item_t& item : items)
            if (may_forget(item)) unidentify(item);
    } else {
        shuffle_weighted(engine, chosen.begin(), chosen.end());
        std::int32_t k = effect.param(0);
        // The draw happens only when p1 is above p0. The sign is looked at after it, so the rule
        // for a half applies to the drawn number, not to p0 itself.
        if (k < effect.param(1)) k = act::random_int_between(k, effect.param(1));
        const auto n = static_cast<std::int64_t>(chosen.size());
        // Works out how many stay identified. With 7 items, a count of 2 keeps 5, a negative count
        // keeps 7 - 4 = 3, and a count of 7 or more keeps none. A count of 0 keeps all 7, and the
        // loop below stops at once.
        const std::int64_t keep = k < 0 ? n - (n + 1) / 2 : std::max<std::int64_t>(0, n - k);
        // Every forgettable item was chosen, so each one forgotten leaves
        // one fewer.
        std::int64_t left = n;
        for (data::item_t* item : chosen) {
            if (left <= keep) break;
            unidentify(*item);
            --left;
        }
    }

    // The reaction needs a use that is not quiet, a subject record with the reacting flag and bit
    // 0 of the act's voice timing.
    if (!quiet && subject.info && (subject.info.flags70() & kReactingRecord) != 0 &&
        (act->voice_timing & 1u) != 0)
        subject.voices.push_back(kForgetCue);
    unit.invalidate_caches();
    data::text_builder_t line = data::text_table().plain(kForgotText);
    push_show_log<4>(*act, unit::append_colored_name(line, unit).to_text());
    // A forced use adds the cue whatever p2 and the record flags say, apart from the test above.
    if (use != nullptr && use->keep_a != nullptr) subject.voices.push_back(kForgetCue);
    return true;
}

std::int32_t forget_item_evaluate(unit::unit_t& /*user*/, unit::unit_t& candidate,
                                  const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    if (candidate.has_record_flag() || !is_player_unit(candidate)) return kVerdictNeutral;
    // Reads through get rather than change, because weighing a target must not alter the
    // belongings.
    const std::vector<data::item_t>& items = data::sections().items.get().items;
    return count_forgettable(items) > 0 ? kVerdictUseful : kVerdictNeutral;
}

}  // namespace vessik::battle::logic
