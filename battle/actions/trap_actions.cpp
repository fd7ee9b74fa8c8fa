// The actions that lay traps and zones (see the header).
#include "battle/actions/trap_actions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_order.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/trap_tokens.h"
#include "battle/system/system.h"
#include "battle/units/floor_objects.h"
#include "battle/units/npc_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/rules/param_store.h"
#include "data/rules/random_picks.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

using stratum::grid_no;
using stratum::point_t;
using trap_table_t = Xorshift::weighted_list_t<info::unitinf_t>;

// Picks cells and lays floor objects on them through add_lower_object. The trap placers run in
// global_before_compute: they settle on one kind or a weighted table, gather cells, then place
// everything inside one token helper, so the objects of a use share its token. Their draws are
// made on copied engines, and the two that copy system->rtrap also step the original once, however
// many draws follow. The zone action works for each target instead, and blocking_object decides
// both whether it may hit and which object the refusal line names.
constexpr std::int32_t kRings = 4;
// The configuration's trap table: ids from 204 in pairs {trap id, weight}
// up to the first trap id 0.
constexpr std::int32_t kTrapTableConfig = 204;
constexpr std::int32_t kSecondBatchWaived = 0x01;  // difficulty flag
constexpr std::int32_t kPlainTrapSubtype = 7;
constexpr std::int32_t kFloorObjectKind = 12;
constexpr std::int32_t kZoneMadeText = 95;
constexpr std::int32_t kZoneRefusedText = 94;
// Clears bit 23 of the effect id, so an id with that bit and the same id without it read one
// parameter entry: 0x00800123 and 0x00000123 both look up 0x123.
constexpr std::uint32_t kOwnEntryMask = ~0x00800000u;
constexpr double kDefaultAreaRatio = 0.25;
// The add_lower_object settings: a trap shown at once, and one that keeps
// its kind's default.
constexpr std::int32_t kShown = 1;
constexpr std::int32_t kDefaultShown = 0;

bool is_floor(const stratum::implement_t& layout, point_t cell) {
    return layout.cell_at(cell).floor != 0;
}

// An empty index range means that no floor object lies on the cell. Units are not looked at, which
// is why room_cells_for_traps compares with the player's cell separately.
bool is_free(system_t& system, grid_no cell) {
    const auto [first, last] = system.lowers.cell_range(cell);
    return first == last;
}

// The byte of parameter 2 that holds ring r's count, read as signed.
std::int32_t ring_count(const info::skillinf_t& effect, std::int32_t ring) {
    // param counts from 0, so this is parameter 2. With the low byte first in memory, 0x00020403
    // gives 3, 4, 2 and 0 for rings 0 to 3. A byte of 0x80 or more reads as negative and counts as
    // no traps. `ring` must stay within 0 to 3.
    const std::int32_t word = effect.param(1);
    std::int8_t count = 0;
    std::memcpy(&count, reinterpret_cast<const std::uint8_t*>(&word) + ring, 1);
    return count;
}

// Whether `cell` lies in `rect` grown by `by` on every side.
bool in_grown(const unit::area_t& rect, std::int32_t by, point_t cell) {
    // x1 and y1 lie one past the last cell. A one-cell unit at (5, 5) has the rect 5 to 6, and
    // grown by 1 it covers the cells 4 to 6 on both axes.
    return rect.x0 - by <= cell.x && cell.x < rect.x1 + by && rect.y0 - by <= cell.y &&
           cell.y < rect.y1 + by;
}

trap_table_t configured_traps() {
    trap_table_t table;
    // Ids sit at 204, 206 and so on, each with its weight one id higher. A missing entry reads as
    // 0 and ends the table just as a stored 0 does.
    for (std::int32_t n = kTrapTableConfig;; n += 2) {
        const std::int32_t id = ::battle_config().get_int(n, 0);
        if (id == 0) break;
        const info::unitinf_t record = info::find_unitinf(id);
        // An id without a record is skipped before its weight is read, so the sum holds only the
        // weights of the entries kept.
        if (!record) continue;
        const double weight = ::battle_config().get_real(n + 1, 0.0);
        table.entries.push_back({weight, record});
        table.sum += weight;
    }
    return table;
}

// Cells taken from the back of `cells`, at most `count` of them.
std::vector<point_t> take_from_back(std::vector<grid_no>& cells, double count) {
    std::vector<point_t> taken;
    // Popping from the caller's own list keeps a second call from getting the same cell again. A
    // count of 0, below 0 or not a number takes nothing, and a list that runs out ends the loop
    // early.
    for (double left = count; left > 0.0 && !cells.empty(); left -= 1.0) {
        taken.push_back(stratum::grid_from_index(cells.back()));
        cells.pop_back();
    }
    return taken;
}

// Rounds half to even, as the floor-share counts do.
double share_of(std::int32_t cells, double ratio) {
    // In the default rounding mode 10 cells at 0.25 give 2.5 and so 2, while 14 cells give 3.5 and
    // so 4.
    return std::nearbyint(static_cast<double>(cells) * ratio);
}

void make_trap(action_t& action, const info::unitinf_t& kind, point_t cell, std::int32_t shown,
               const placement_token_t& token, bool queue) {
    add_lower_object(*action.system, kind, {cell.x, cell.y}, /*no=*/0, shown, token, queue);
}

// The floor objects under the user that keep a zone off: any but a plain
// trap and a kind-12 object; the first of them in index order, or null.
std::shared_ptr<unit::lower_t> blocking_object(system_t& system, const unit::unit_t& user) {
    const unit::area_t& a = user.area();
    std::shared_ptr<unit::lower_t> found;
    for (const auto& object : system.lowers.objects_in_rect({a.x0, a.y0, a.x1, a.y1})) {
        const info::unitinf_t& record = object->current_record();
        // Both the class and the sub-kind must match: an ltrap_t of another sub-kind still blocks
        // the zone.
        const bool plain = dynamic_cast<const unit::ltrap_t*>(object.get()) != nullptr &&
                           record.subtype() == kPlainTrapSubtype;
        if (plain || record.kind() == kFloorObjectKind) continue;
        found = object;
        break;
    }
    return found;
}

}  // namespace

room_cells_t room_cells_for_traps(system_t& system, Xorshift::xorshift_t<64>& engine,
                                  bool exclude_occupied) {
    room_cells_t result;
    const stratum::implement_t* layout = system.floor_holder().layout();
    if (layout == nullptr) return result;
    // Stays -1 without an active player. Otherwise it is the cell of the corner (x0, y0) of the
    // player's area.
    grid_no player = -1;
    if (const auto active = active_player(system))
        player = stratum::grid_index({active->area().x0, active->area().y0});
    for (std::int32_t room = 0; room < layout->room_count(); ++room) {
        const stratum::rect_t r = layout->room_rect(room);
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
            for (std::int32_t x = r.x0; x < r.x1; ++x) {
                if (!is_floor(*layout, {x, y})) continue;
                // Counted before the occupancy test, so ratios based on this number refer to the
                // whole room floor. With 200 floor cells, 20 of them taken, a ratio of 0.1 still
                // asks for 20 objects, not 18.
                ++result.floor_cells;
                const grid_no cell = stratum::grid_index({x, y});
                if (!exclude_occupied || (cell != player && is_free(system, cell)))
                    result.cells.push_back(cell);
            }
        }
    }
    // After this one shuffle, taking cells from the end of the list is already a random choice.
    // The engine comes in by reference, so a caller's later draws go on from where the shuffle
    // left it.
    shuffle_forward(engine, result.cells.begin(), result.cells.end());
    return result;
}

// Collects free cells by ring, thins them by chance, cuts them to the ring's count and then draws
// the kinds. All these steps use one engine in turn, so changing their order changes the layout
// that a given engine state produces.
bool add_trap_t::global_before_compute(target_list_t& /*targets*/) {
    if (system == nullptr || user == nullptr || user->unit == nullptr) return true;
    unit::unit_t& owner = *user->unit;
    if (!unit::is_npc(owner)) return true;
    // A copy: none of the draws below move the controller's own engine.
    engine64_t engine = unit_ai_get(owner).ai_engine;
    const stratum::implement_t* layout = system->floor_holder().layout();

    std::vector<point_t> rings[kRings];
    const unit::area_t& a = owner.area();
    for (std::int32_t y = a.y0 - kRings; y < a.y1 + kRings; ++y) {
        for (std::int32_t x = a.x0 - kRings; x < a.x1 + kRings; ++x) {
            if (in_grown(a, 0, {x, y})) continue;
            for (std::int32_t r = 0; r < kRings; ++r) {
                // A cell goes to the innermost ring that reaches it and has a positive count.
                // Rings without a count are passed over, so with counts 0, 2, 0, 0 a cell right
                // beside the unit belongs to ring 1.
                if (ring_count(effect, r) <= 0 || !in_grown(a, r + 1, {x, y})) continue;
                const grid_no cell = stratum::grid_index({x, y});
                if (layout != nullptr && cell >= 0 && is_floor(*layout, {x, y}) &&
                    is_free(*system, cell))
                    rings[r].push_back({x, y});
                // Reached for unusable cells too: a cell that is blocked in its own ring is not
                // offered to a wider one.
                break;
            }
        }
    }
    for (std::int32_t r = 0; r < kRings; ++r) {
        std::vector<point_t>& list = rings[r];
        const double keep = effect.weight(static_cast<std::uint32_t>(r));
        // One draw is made for each cell of the ring. A keep chance of 1 or more makes none, which
        // leaves the engine untouched for the next step.
        if (keep < 1.0)
            std::erase_if(list, [&](const point_t&) { return !Xorshift::chance(engine, keep); });
        const auto count = static_cast<std::size_t>(std::max(ring_count(effect, r), 0));
        // Only a list that is too long is shuffled, so that the cut does not favour the cells
        // scanned first. A list within its count keeps its scan order and costs no draws.
        if (list.size() > count) {
            shuffle_forward(engine, list.begin(), list.end());
            list.resize(count);
        }
    }

    const trap_table_t table = configured_traps();
    // Without a usable kind the use still reports true, but no token is made and no text is handed
    // on.
    if (table.entries.empty()) return true;
    // The text id is the high half of parameter 1.
    const auto text = static_cast<std::int32_t>(static_cast<std::uint32_t>(effect.param(0)) >> 16);
    place_traps_with_token(
        *this,
        [&](const placement_token_t& token) {
            // Each cell draws its own kind, so one use can mix kinds. Weights need not add up to
            // 1, as their sum is passed along: weights 3 and 1 pick the first kind three times in
            // four.
            for (const auto& list : rings)
                for (const point_t& cell : list)
                    make_trap(*this, Xorshift::pick_weighted(engine, table.entries, table.sum),
                              cell, kDefaultShown, token, /*queue=*/false);
        },
        text);
    return true;
}

bool add_trap_fr_t::global_before_compute(target_list_t& /*targets*/) {
    if (system == nullptr || user == nullptr || user->unit == nullptr) return true;
    if (!unit::is_npc(*user->unit)) return true;
    const info::unitinf_t kind = info::find_unitinf(effect.param(0));
    if (!kind) return true;
    // Copied before the step, so the shuffle starts from the old state while the next user of
    // rtrap finds a new one. The returns above leave rtrap as it was.
    engine64_t engine = system->rtrap;
    system->rtrap.next();
    // A kind-12 object may also go on the player's cell or onto another floor object; other kinds
    // keep off both.
    room_cells_t rooms = room_cells_for_traps(*system, engine, kind.kind() != kFloorObjectKind);
    const double first = effect.weight(0);
    const double second =
        (system->difficulty.flags() & kSecondBatchWaived) != 0 ? 0.0 : effect.weight(1);
    place_traps_with_token(
        *this,
        [&](const placement_token_t& token) {
            // The first batch has priority, and the second gets what is left in the list. With 200
            // floor cells and ratios 0.05 and 0.02 they ask for 10 and 4 cells; when cells run
            // short, fewer are laid.
            for (const point_t& cell :
                 take_from_back(rooms.cells, share_of(rooms.floor_cells, first)))
                make_trap(*this, kind, cell, kDefaultShown, token, /*queue=*/true);
            for (const point_t& cell :
                 take_from_back(rooms.cells, share_of(rooms.floor_cells, second)))
                make_trap(*this, kind, cell, kShown, token, /*queue=*/true);
        },
        effect.param(1));
    return true;
}

bool add_trap_eff_t::global_before_compute(target_list_t& /*targets*/) {
    if (system == nullptr || act == nullptr || user == nullptr || user->unit == nullptr)
        return true;
    const info::unitinf_t kind = info::find_unitinf(effect.param(0));
    if (!kind) return true;
    // Stays all zero when there is no layout or the user stands in no room. Such a rect contains
    // no cell, so then no trap counts as inside the user's room.
    stratum::rect_t room{};
    if (const stratum::implement_t* layout = system->floor_holder().layout()) {
        const unit::area_t& a = user->unit->area();
        if (const std::int32_t index = stratum::occupant_at(*layout, {a.x0, a.y0}); index >= 0)
            room = layout->room_rect(index);
    }
    place_cells_with_token(*this, kind, act->area_cells, room, effect.param(1));
    return true;
}

bool add_trap_ex_t::global_before_compute(target_list_t& /*targets*/) {
    if (system == nullptr || user == nullptr || user->unit == nullptr) return false;
    unit::unit_t& owner = *user->unit;
    if ((owner.flags() & 0x01u) != 0) return false;
    ai_t& ai = unit_ai_get(owner);
    // The first run reads list 0, the second list 1. The count has already risen when the list
    // turns out empty or no cell is free, so a failed run uses up its number as well.
    const std::uint32_t n = ai.trap_draw_count++;
    const doc_node_t& entry = info::param_by_id(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(effect.id()) & kOwnEntryMask));
    const trap_table_t list = info::weighted_ids(entry, n);
    if (list.entries.empty()) return false;
    // An empty list returns before this point and leaves rtrap alone; a run that finds no free
    // cell has already stepped it.
    engine64_t engine = system->rtrap;
    system->rtrap.next();
    const double ratio = info::param_number(entry, "area-ratio", kDefaultAreaRatio);
    room_cells_t rooms = room_cells_for_traps(*system, engine, /*exclude_occupied=*/true);
    const auto candidates = static_cast<double>(rooms.cells.size());
    // A ratio that is not a number keeps no cell.
    const double share = std::nearbyint(candidates * ratio);
    // The share is of the free cells here, not of the whole floor: 30 free cells at 0.25 give 7.5
    // and so 8 traps. The upper bound keeps a ratio above 1 from growing the list with cells that
    // were never candidates.
    const double m = share > 0.0 ? std::min(share, candidates) : 0.0;
    rooms.cells.resize(static_cast<std::size_t>(m));
    if (rooms.cells.empty()) return false;
    place_traps_with_token(
        *this,
        [&](const placement_token_t& token) {
            while (!rooms.cells.empty()) {
                const point_t cell = stratum::grid_from_index(rooms.cells.back());
                rooms.cells.pop_back();
                make_trap(*this, Xorshift::pick_weighted(engine, list.entries, list.sum), cell,
                          kDefaultShown, token, /*queue=*/true);
            }
        },
        0);
    return true;
}

bool add_zone_t::is_hit(participant_t& target) {
    if (system == nullptr || user == nullptr || user->unit == nullptr) return false;
    // The answer depends on the ground under the user; the target only supplies the id it is
    // stored under.
    if (blocking_object(*system, *user->unit)) return false;
    unit_answers.emplace(target.unit->id(), 1);
    return true;
}

bool add_zone_t::apply(act::subject_t& subject, participant_t& target) {
    if (system == nullptr || act == nullptr || user == nullptr || user->unit == nullptr)
        return false;
    const unit::unit_t& owner = *user->unit;
    // An unknown kind or a failed add does not return here but falls through to the check below,
    // which writes the refusal line only if something really blocks the zone.
    if (subject.hit_result > 1 && is_hit(target)) {
        if (const info::unitinf_t kind = info::find_unitinf(effect.param(0))) {
            placement_token_t token = std::make_shared<std::int32_t>(0);
            if (add_lower_object(*system, kind, {owner.area().x0, owner.area().y0}, /*no=*/0,
                                 kDefaultShown, token, /*queue=*/false)) {
                // The act takes over this reference to the token, so `token` must not be used
                // after this line.
                push_discard_object<3>(*act, std::move(token));
                data::text_builder_t line = data::text_table().plain(kZoneMadeText);
                unit::append_colored_name(line, *target.unit);
                push_show_log<4>(*act, line.to_text());
                return true;
            }
        }
    }
    if (const auto object = blocking_object(*system, owner)) {
        const info::unitinf_t& record = object->current_record();
        // Going through unsigned keeps a set top bit from spreading. The id 0x03000007 gives band
        // 3 and the item colour; band 0 and bands above 8 keep kColourEnd.
        const std::uint32_t band = static_cast<std::uint32_t>(record.id()) >> 24;
        // Traps and zones (top byte 1) in the trap colour, items in theirs.
        const wchar_t* colour = data::kColourEnd;
        if (band == 1)
            colour = data::kColourTrap;
        else if (band >= 2 && band <= 8)
            colour = data::kColourItem;
        data::text_builder_t line = data::text_table().plain(kZoneRefusedText);
        const std::string name = object->name_text();
        line.set_text(data::kSlotText,
                      basic_string_t<char>(name.c_str(), static_cast<std::int32_t>(name.size())),
                      colour);
        push_show_log<4>(*act, line.to_text());
    }
    return false;
}

}  // namespace vessik::battle::logic
