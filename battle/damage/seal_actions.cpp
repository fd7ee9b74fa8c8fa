// The curse's application, the unsealing of the user's equipment and the
// curse's evaluator.
#include "battle/damage/seal_actions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/damage/hit_tests.h"
#include "battle/damage/stat_actions.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/value_changes.h"
#include "battle/units/object_names.h"
#include "data/items/item.h"
#include "data/items/item_labels.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kSealedText = 82;
constexpr std::int32_t kPieceUnsealedText = 83;
constexpr std::int32_t kUnsealedText = 84;
constexpr std::int32_t kNothingSealedText = 145;
constexpr std::int32_t kPieceKeptText = 146;
constexpr std::int32_t kForcedCue = 13;
// decurse_t compares p0 with this value to pick its unseal-everything branch. curse_t only tests
// p0 against zero, so there the same value would count as a request to seal.
constexpr std::int32_t kUnsetParam = INT32_MIN;

// Opens the item section for writing and returns the list itself, so flag edits land in the stored
// items. Code that only reads, such as curse_evaluate, goes through get() instead.
std::vector<data::item_t>& party_items() {
    return data::sections().items.change().items;
}

std::int32_t owner_id(const unit::unit_t& unit) {
    return unit.base_record().id();
}

// For equipment count_or_owner holds the wearer's id, with 0 meaning nobody wears it. The
// equipment test is needed so that a stack count is not taken for an owner.
bool worn(const data::item_t& item) {
    return item.is_equipment() && item.count_or_owner != 0;
}
// Expects a nonzero owner, since 0 would match the equipment nobody wears.
bool worn_by(const data::item_t& item, std::int32_t owner) {
    return item.is_equipment() && item.count_or_owner == owner;
}
bool sealed(const data::item_t& item) {
    return (item.flags & data::kItemSealed) != 0;
}

act::text_t item_line(std::int32_t text, const data::item_t& item) {
    data::text_builder_t line = data::text_table().plain(text);
    return line.set_slot(data::kSlotItem, data::item_label_with_count(item).c_str()).to_text();
}

bool forced(const use_context_t* use) {
    return use != nullptr && use->keep_a != nullptr;
}

}  // namespace

// Works in one of two modes chosen by f0. When it is not a number, all the target's worn pieces
// are sealed or unsealed together; otherwise a single sealed piece, drawn at random, is unsealed.
// Returns true only when the effect took hold, though the single-piece mode also logs its
// failures.
bool curse_t::apply(act::subject_t& subject, participant_t& target) {
    if (std::isnan(effect.weight(0))) {
        if (subject.hit_result < 2 || !is_hit(target)) return false;
        const bool seal = effect.param(0) != 0;
        const std::int32_t owner = owner_id(*target.unit);
        for (data::item_t& item : party_items()) {
            if (!worn_by(item, owner)) continue;
            // Touches only the sealed bit and keeps the item's other flags. Pieces already in the
            // wanted state pass through unchanged, and the log line below appears even if nothing
            // differed.
            item.flags = seal ? item.flags | data::kItemSealed : item.flags & ~data::kItemSealed;
        }
        data::invalidate_items();
        push_show_log<0>(*act, unit_line(seal ? kSealedText : kUnsealedText, *target.unit));
        if (forced(use)) subject.voices.push_back(kForcedCue);
        return true;
    }
    std::vector<data::item_t>& items = party_items();
    // Holds pointers into the party's item list, so nothing may add or remove items until the
    // chosen piece has been changed.
    std::vector<data::item_t*> candidates;
    const std::int32_t own = owner_id(*user->unit);
    for (data::item_t& item : items)
        if (worn_by(item, own) && sealed(item)) candidates.push_back(&item);
    // Pieces worn by others become candidates only when the user wears no sealed piece. If the
    // user has one and a companion two, the draw is among the user's one. Sealed equipment that
    // nobody wears is not considered.
    if (candidates.empty())
        for (data::item_t& item : items)
            if (worn(item) && sealed(item)) candidates.push_back(&item);
    // Checked before the hit test, so a miss with nothing sealed also gets this line. It also
    // guarantees a bound of at least 1 for the draw.
    if (candidates.empty()) {
        push_show_log<0>(*act, unit_line(kNothingSealedText, *target.unit));
        return false;
    }
    const auto bound = static_cast<std::uint32_t>(candidates.size());
    // The piece is drawn before the hit test because the failure line names it too. Moving the
    // draw below the test would change how the turn's random stream advances on a miss.
    data::item_t& chosen = *candidates[uniform_below(action_stream(kTurnsStream), bound)];
    if (subject.hit_result < 2 || !is_hit(target)) {
        push_show_log<0>(*act, item_line(kPieceKeptText, chosen));
        return false;
    }
    chosen.flags &= ~data::kItemSealed;
    data::invalidate_items();
    push_show_log<0>(*act, item_line(kPieceUnsealedText, chosen));
    if (forced(use)) subject.voices.push_back(kForcedCue);
    return true;
}

// Works on the user's own equipment before any target is computed, so neither the target list nor
// a hit matters. It returns true even when no piece was sealed.
bool decurse_t::global_before_compute(target_list_t& /*targets*/) {
    const std::int32_t kind = effect.param(0);
    const std::int32_t owner = owner_id(*user->unit);
    std::vector<data::item_t>& items = party_items();
    if (kind == kUnsetParam) {
        for (data::item_t& item : items)
            if (worn_by(item, owner)) item.flags &= ~data::kItemSealed;
        data::invalidate_items();
        push_show_log<0>(*act, unit_line(kUnsealedText, *user->unit));
        return true;
    }
    for (data::item_t& item : items) {
        // The null check on master has to precede the kind lookup below, which builds a record
        // view from it. Pieces already unsealed are skipped so that they get no log line.
        if (!worn_by(item, owner) || !sealed(item) || item.master == nullptr) continue;
        if (info::unitinf_t(item.master).kind() != kind) continue;
        item.flags &= ~data::kItemSealed;
        push_show_log<0>(*act, item_line(kPieceUnsealedText, item));
    }
    data::invalidate_items();
    return true;
}

std::int32_t curse_evaluate(unit::unit_t& /*user*/, unit::unit_t& candidate,
                            const info::skillinf_t& effect, std::int32_t /*prior*/) {
    if (is_player_unit(candidate)) {
        if (effect.param(0) == 0) return kVerdictUseful;
        const std::int32_t owner = owner_id(candidate);
        const std::vector<data::item_t>& items = data::sections().items.get().items;
        // One worn piece still unsealed is enough to make sealing useful. A candidate wearing
        // nothing gives false and so a neutral verdict, the same as one whose pieces are all
        // sealed.
        const bool unsealed_piece = std::any_of(items.begin(), items.end(), [&](const auto& item) {
            return worn_by(item, owner) && !sealed(item);
        });
        return unsealed_piece ? kVerdictUseful : kVerdictNeutral;
    }
    if ((player_side_flags(candidate) & 0x02u) != 0) return kVerdictNeutral;
    return kVerdictUseful;
}

}  // namespace vessik::battle::logic
