// The floor knowledge and floor object actions (see the header).
#include "battle/actions/floor_knowledge.h"

#include <array>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/actions/hug_follow.h"
#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/forced_reach.h"
#include "battle/resolver/use_context.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "battle/view/logic_zone.h"
#include "core/text_conversion.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

// The effect base word of the floor state's source words.
constexpr std::size_t kEffectWord = 2;
// Detection flags with a meaning of their own.
constexpr std::uint32_t kMapFlag = 1u << 0;
// The detector tests this bit in its own effect's flags, both to open hidden traps and to leave
// bit 4's name out of the log line.
constexpr std::uint32_t kTrapFlag = 1u << 3;
// Forgetting keeps these bits of the effect base word.
constexpr std::uint32_t kUnforgotten = 0xC0u;
// Turns from which a detection holds for good.
constexpr std::int32_t kForGood = 0x7FFFFFFF;
// The sight parameter that leaves the floor's sight value as it is.
constexpr std::int32_t kSightKept = std::numeric_limits<std::int32_t>::min();

// Format text through which flags_text joins two names; it is applied again for each further name.
constexpr std::int32_t kJoinText = 289;
// Bit and name text, in the order the names are listed.
constexpr std::array<std::pair<std::uint32_t, std::int32_t>, 6> kNames{{
    {1u << 1, 290},
    {1u << 2, 291},
    {1u << 4, 293},
    {1u << 3, 292},
    {1u << 5, 294},
    {1u << 6, 295},
}};
// A detector that raises bit 0 logs this text alone, without flag names, whatever other bits it
// raises.
constexpr std::int32_t kMapDetectedText = 7;
constexpr std::int32_t kDetectedText = 284;
constexpr std::int32_t kForgottenText = 112;
constexpr std::int32_t kMapLostText = 113;

// Cues appended to the act order's user record by a forced forgetting.
constexpr std::uint32_t kForgottenCue = 13;
// Given to a party unit whose forced use was refused; kForgottenCue goes to one whose forced use
// went through.
constexpr std::uint32_t kNotForgottenCue = 14;
// The difficulty's flag that forbids forgetting.
constexpr std::uint32_t kNoForgetting = 0x01u;
// Bit 1 of byte 70 of a unit record: an object unit.
constexpr std::uint8_t kObjectUnit = 0x02;
// Bit 0 of byte 71 of a trap record: the trap hides again.
constexpr std::uint8_t kHidesAgain = 0x01;

// The removal's kind bits.
constexpr std::int32_t kHideUnits = 1 << 1;
constexpr std::int32_t kRemoveKind4 = 1 << 3;
constexpr std::int32_t kRemoveKind5 = 1 << 4;
constexpr std::int32_t kRemoveKinds6To11 = 1 << 5;

// The joining format with its first two "%s" replaced by the names so far
// and the next name; every other character is copied as it stands.
std::wstring join_names(const std::wstring& format, const std::wstring& names,
                        const std::wstring& name) {
    std::wstring joined;
    int filled = 0;
    for (std::size_t at = 0; at < format.size(); ++at) {
        // The bound check lets a "%" in last place pass as plain text. With the format "%s and
        // %s", the names "A" and "B" give "A and B"; a third "%s" would stay in the result, since
        // at most two places are filled.
        if (filled < 2 && format[at] == L'%' && at + 1 < format.size() && format[at + 1] == L's') {
            joined += filled == 0 ? names : name;
            ++filled;
            // Together with the loop's own increment this passes both characters of "%s".
            ++at;
            continue;
        }
        joined += format[at];
    }
    return joined;
}

// The floor's sight value, with the party's cached sight radius dropped so
// that the next ask computes it again.
void set_floor_sight(floor_state_t& floor, std::int32_t sight) {
    floor.sight = sight;
    data::cached_section_t<data::status_value_t>& status = data::status_instance();
    status.get().item_count = 0;
    status.mark_changed();
}

// The marker update after the detection flags changed.
void push_marker_update(act::action_t& act, std::uint32_t flags) {
    auto marker = std::make_unique<act::update_marker_t>();
    marker->set_mode = true;
    marker->mode = static_cast<std::int32_t>(flags);
    // Unlike the mode, this comes from the dungeon section's floor value and not from the flags
    // passed in.
    marker->refresh_flag = (data::dungeon_instance().get().floor_value & kRevealsMap) != 0;
    marker->extra = std::numeric_limits<double>::quiet_NaN();
    act.suborders.push_back(std::move(marker));
}

// Queues one trap's change on the screen; the caller has already set the trap's own state. A
// caller passes `first` as true for one trap of a batch at most, so that a floor full of traps
// gives one sound.
void push_ignite(act::action_t& act, std::uint32_t trap, bool shown, bool first) {
    auto ignite = std::make_unique<act::ignite_actor_t>();
    ignite->unit = trap;
    ignite->fade_in = shown;
    ignite->with_sound = first;
    act.suborders.push_back(std::move(ignite));
}

// The upper edges lie outside: with x0 = 3 and x1 = 5, the columns 3 and 4 are inside and 5 is
// not.
bool contains(const stratum::rect_t& rect, const unit::cell_t& cell) {
    return cell.x >= rect.x0 && cell.x < rect.x1 && cell.y >= rect.y0 && cell.y < rect.y1;
}

// Serves as the predicate for the floor index's cell search. An object that is no trap, or a trap
// without a record, counts as no zone, so the subtype is read only from a record that exists.
bool is_zone(const unit::lower_t& object) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object);
    return trap != nullptr && trap->current_record() &&
           trap->current_record().subtype() == kZoneSubtype;
}

// Whether the removal `kinds` takes objects of record kind `kind`.
bool removable_kind(std::int32_t kind, std::int32_t kinds) {
    // Kinds 3 and 12 stay whatever the bits say. With `kinds` 0x28 (bits 3 and 5), kinds 4 and 6
    // to 11 go and kind 5 stays; a kind outside these groups, such as 2, goes even with `kinds` 0.
    if (kind == 3 || kind == 12) return false;
    if (kind == 4) return (kinds & kRemoveKind4) != 0;
    if (kind == 5) return (kinds & kRemoveKind5) != 0;
    if (kind >= 6 && kind <= 11) return (kinds & kRemoveKinds6To11) != 0;
    return true;
}

}  // namespace

basic_string_t<char> detector_t::flags_text(std::uint32_t flags) {
    // Example: 0x1A (bits 1, 3 and 4) becomes 0x0A, so texts 290 and 292 are listed and 293 is
    // not.
    if ((flags & kTrapFlag) != 0) flags &= ~(1u << 4);
    std::wstring names;
    bool first = true;
    for (const auto& [bit, text] : kNames) {
        if ((flags & bit) == 0) continue;
        const std::wstring name = data::text_table().plain(text).text();
        // The first name is taken as it stands, without the joining format, so a single flag reads
        // as a plain name.
        if (first) {
            names = name;
            first = false;
            continue;
        }
        names = join_names(data::text_table().plain(kJoinText).text(), names, name);
    }
    if (names.empty()) return {};
    return string_cast_t<char, wchar_t>::work_t<>()(names.c_str(),
                                                    static_cast<std::int32_t>(names.size()));
}

// Changes the floor's flags first, then its sight, then the hidden traps, and logs last. The state
// changes even without an act; only the orders and the log line need one.
bool detector_t::global_before_compute(target_list_t& /*targets*/) {
    if (system == nullptr) return false;
    floor_state_t& floor = system->floor_state;
    const auto raised = static_cast<std::uint32_t>(effect.param(0));
    const std::int32_t turns = effect.param(1);
    // The flags go to one place only: a timed entry with its turns, or the effect base word.
    // Jamming and forgetting therefore have to treat both.
    if (turns < kForGood)
        floor.entries.emplace_back(turns, raised);
    else
        floor.words[kEffectWord] |= raised;
    // Must come before the marker update, which takes its mode from words[0].
    floor.refresh_flags();
    if (act != nullptr) push_marker_update(*act, floor.words[0]);
    // An unchanged sight value leaves the cached sight radius and the user's change note alone.
    if (const std::int32_t sight = effect.param(2); sight != kSightKept && sight != floor.sight) {
        set_floor_sight(floor, sight);
        if (user != nullptr && user->unit != nullptr) note_changed_unit(*user->unit);
    }
    // Looks at the flags of this effect, not at the floor's total, so a detection without bit 3
    // opens no traps even while an earlier one still holds that bit.
    if ((raised & kTrapFlag) != 0) {
        bool first = true;
        for (const auto& entry : system->lowers.entries()) {
            auto* trap = dynamic_cast<unit::ltrap_t*>(entry.second.get());
            // `ext` is true while a trap is hidden. Traps already in view are passed over, so they
            // get no second order and don't use up the sound meant for the first trap opened.
            if (trap == nullptr || !trap->ext) continue;
            trap->ext = false;
            if (act != nullptr) push_ignite(*act, trap->id(), /*shown=*/true, first);
            first = false;
        }
    }
    act::text_t line;
    // Bit 0 wins over the names: 0x09 logs the map text and says nothing of bit 3. A value with
    // neither bit 0 nor a named bit, such as 0x80, leaves the line empty and nothing is logged.
    if ((raised & kMapFlag) != 0) {
        line = data::text_table().plain(kMapDetectedText).to_text();
    } else if (const basic_string_t<char> names = flags_text(raised); !names.empty()) {
        line = data::text_table().plain(kDetectedText).set_text(data::kSlotText, names).to_text();
    }
    if (act != nullptr && !line.empty()) push_show_log_copy<4>(*act, line);
    return true;
}

// Takes flags from both places a detector writes to. Traps already revealed stay in view, since
// `ext` isn't touched, and no line is logged.
bool jamming_t::global_before_compute(target_list_t& /*targets*/) {
    if (system == nullptr) return false;
    floor_state_t& floor = system->floor_state;
    const auto taken = static_cast<std::uint32_t>(effect.param(0));
    floor.words[kEffectWord] &= ~taken;
    for (auto at = floor.entries.begin(); at != floor.entries.end();) {
        // Taking 0x02 from an entry of 0x0A leaves 0x08, which keeps its turns; taking 0x0A leaves
        // 0 and the entry goes. The iterator moves on through erase's return value, because
        // erasing invalidates the old one.
        at->second &= ~taken;
        at = at->second == 0 ? floor.entries.erase(at) : at + 1;
    }
    floor.refresh_flags();
    if (act != nullptr) push_marker_update(*act, floor.words[0]);
    return true;
}

// A use forced by a trap has the trap as its forcing object: that trap
// stays visible when it lies under the user.
bool forget_map_t::global_before_compute(target_list_t& /*targets*/) {
    // From here on the user and its unit must exist; they are read without a test.
    if (system == nullptr) return false;
    // Having a forcing object is a different test from forcing_is_on below: a use can carry one
    // and still be let through, and only then does the trap exception further down matter.
    const bool forced = use != nullptr && use->keep_a != nullptr;
    const bool party = is_player_unit(*user->unit);
    // Stands before the first write, so a refused use leaves map, flags, sight and traps as they
    // were.
    if ((use != nullptr && forcing_is_on(*use)) ||
        (system->difficulty && (system->difficulty.flags() & kNoForgetting) != 0)) {
        if (forced && party && act != nullptr) act->user.voices.push_back(kNotForgottenCue);
        return false;
    }
    data::dungeon_instance().change().floor_value &= ~kMapStateBits;

    floor_state_t& floor = system->floor_state;
    // Read before the wipe, because the map-lost line needs the state on both sides of it.
    const bool was = (floor.words[0] & kMapFlag) != 0;
    // Of 0x4B only 0x40 remains.
    floor.words[kEffectWord] &= kUnforgotten;
    floor.entries.clear();
    floor.refresh_flags();
    // Can still be true: the effect base word and the timed entries no longer hold bit 0, but
    // another source of the floor's flags may.
    const bool now = (floor.words[0] & kMapFlag) != 0;
    if (floor.sight != 0) set_floor_sight(floor, 0);

    if (stratum::implement_t* layout = system->floor_holder().layout()) {
        // Clearing comes before revealing; the other way round, the clearing would undo a map that
        // the remaining flags still show.
        layout->clear_marks();
        if (now) layout->reveal_map();
    }

    std::set<gameid::UNIT_ID> known;
    std::vector<std::uint32_t> hidden;
    const stratum::rect_t user_area = area_rect(*user->unit);
    for (const auto& entry : system->lowers.entries()) {
        unit::lower_t& object = *entry.second;
        // Done before the trap test, so that the marker reset names each object on the floor and
        // not just the traps hidden below.
        known.insert(object.id());
        auto* trap = dynamic_cast<unit::ltrap_t*>(&object);
        if (trap == nullptr || !trap->current_record() ||
            (trap->current_record().flags71() & kHidesAgain) == 0)
            continue;
        // The forcing trap stays in view only when its cell is inside the user's area; one that
        // forced the use from elsewhere is hidden like the rest.
        const bool triggered = forced && use->keep_a.get() == static_cast<void*>(trap) &&
                               contains(user_area, trap->cell());
        if (triggered) continue;
        // Set without asking whether the trap was in view, so traps that were hidden already also
        // get an order.
        trap->ext = true;
        hidden.push_back(trap->id());
    }
    for (const auto& [id, object] : system->units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit != nullptr && unit->current_record() &&
            (unit->current_record().flags70() & kObjectUnit) != 0)
            known.insert(id);
    }

    if (act != nullptr) {
        // With no object to name, a plain detection update carries the new flags; otherwise the
        // marker reset carries them together with the ids. `known` is moved away there and must
        // not be read afterwards.
        if (known.empty()) {
            auto detect = std::make_unique<act::update_detect_so>();
            detect->mode = static_cast<std::int32_t>(floor.words[0]);
            act->suborders.push_back(std::move(detect));
        } else {
            auto reset = std::make_unique<act::reset_marker_t>();
            reset->set_mode = true;
            reset->mode = static_cast<std::int32_t>(floor.words[0]);
            reset->units = std::move(known);
            act->suborders.push_back(std::move(reset));
        }
        for (const std::uint32_t id : hidden) push_ignite(*act, id, false, false);
        const act::text_t forgotten = data::text_table().plain(kForgottenText).to_text();
        push_show_log_copy<4>(*act, forgotten);
        // A second line, logged only when this use really cost the party the map: not if bit 0 was
        // clear before or is still set now.
        if (was && !now) {
            const act::text_t lost = data::text_table().plain(kMapLostText).to_text();
            push_show_log_copy<4>(*act, lost);
        }
    }
    note_changed_unit(*user->unit);
    if (forced && party && act != nullptr) act->user.voices.push_back(kForgottenCue);
    return true;
}

// Takes the objects out of the index one by one but sends a single erase order for all of them.
// Hiding units is left to apply, which runs per target.
bool remove_t::global_before_compute(target_list_t& /*targets*/) {
    if (system == nullptr) return false;
    const std::int32_t kinds = effect.param(0);
    const bool user_in_zone = user->in_zone();
    const stratum::rect_t user_area = area_rect(*user->unit);
    std::vector<gameid::UNIT_ID> removed;
    // A copy: removing changes the index.
    const lower_index_t::entries_t entries = system->lowers.entries();
    for (const auto& [cell, object] : entries) {
        if (!object->current_record() || !removable_kind(object->current_record().kind(), kinds))
            continue;
        // Inside a zone, only objects on the first cell of the user's area go. Outside, objects go
        // from cells without a zone; a zone object keeps its own cell protected, so no removal in
        // this loop changes the answer for a later object.
        const bool takes = user_in_zone ? object->cell() == unit::cell_t{user_area.x0, user_area.y0}
                                        : !system->lowers.any_at_if(cell, is_zone);
        if (!takes) continue;
        removed.push_back(object->id());
        system->lowers.remove(object->id());
    }
    if (!removed.empty()) {
        // Once for the whole batch, and not at all when nothing was taken.
        system->lowers.bump();
        if (act != nullptr) {
            auto erase = std::make_unique<act::erase_actors_t>();
            erase->units = std::move(removed);
            act->suborders.push_back(std::move(erase));
        }
    }
    // Logged even if no object was removed.
    const std::int32_t text = effect.param(1);
    if (text != 0 && act != nullptr) {
        const act::text_t line = data::text_table().plain(text).to_text();
        push_show_log_copy<5>(*act, line);
    }
    return true;
}

bool remove_t::apply(act::subject_t& subject, participant_t& target) {
    const unit::unit_t& unit = *target.unit;
    // A unit with less than 1 HP counts as gone, so 0.6 is refused like 0.
    if (subject.hit_result < 2 || (effect.param(0) & kHideUnits) == 0 || unit.hp() < 1.0 ||
        player_side_flags(unit) != 0 || is_boss(unit))
        return false;
    // Set whether or not there is an act to show the hiding.
    subject.home = act::rect_t{act::kNoCell, act::kNoCell, act::kNoCell, act::kNoCell};
    if (act != nullptr) {
        auto hide = std::make_unique<act::hide_actor_t>();
        hide->unit = unit.id();
        hide->fade_opt_a = true;
        hide->fade_opt_b = false;
        hide->own_token = true;
        act->suborders.push_back(std::move(hide));
    }
    return true;
}

std::int32_t detector_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                               const info::skillinf_t& effect, std::int32_t /*prior*/) {
    const system_t* system = user.system();
    if (system == nullptr) return kVerdictNeutral;
    const auto raised = static_cast<std::uint32_t>(effect.param(0));
    // Only the effect base word counts. Raising 0x0A over a word of 0x08 leaves 0x02 and is
    // useful; over 0x0A it is neutral. A flag held just by a timed entry still counts as lacking.
    return (raised & ~system->floor_state.words[kEffectWord]) != 0 ? kVerdictUseful
                                                                   : kVerdictNeutral;
}

}  // namespace vessik::battle::logic
