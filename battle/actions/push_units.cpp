// The push engine and the collision damage (see the header).
#include "battle/actions/push_units.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "battle/actions/knockback_record.h"
#include "battle/acts/act_action.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "dungeon/cell.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

constexpr std::uint32_t kPartyFlag = 0x01;
constexpr std::uint32_t kCompanionFlag = 0x02;
constexpr std::uint32_t kBossRankFlag = 0x200;  // rank byte bit 1
constexpr info::passive kUnpushable = 136;
constexpr info::passive kGuard = 7;
// Collision rates of btConfig by who crashes: party, companion, other,
// boss; each 1 % unless configured.
constexpr std::uint32_t kPartyRate = 65;
constexpr std::uint32_t kCompanionRate = 66;
constexpr std::uint32_t kOtherRate = 67;
constexpr std::uint32_t kBossRate = 68;
constexpr double kDefaultRate = 0.01;
constexpr std::int32_t kDamageText = 14;
constexpr double kMaxDamage = 2147483647.0;
// Death codes of a collision: the unit was on the user's side, or not.
constexpr std::int32_t kSameSideDeath = 5;
constexpr std::int32_t kOtherSideDeath = 0;
// Reaction codes a reacting unit's fall adds to its record.
constexpr std::uint32_t kSameSideReaction = 16;
constexpr std::uint32_t kOtherSideReaction = 17;
constexpr std::uint8_t kReactsBit = 0x20;  // btUnit byte 70

bool party_side(const unit::unit_t& unit) {
    return (unit.flags() & 0xFFu) != 0;
}

rect_t moved_to(const rect_t& area, point_t cell) {
    return {cell.x, cell.y, cell.x + (area.x1 - area.x0), cell.y + (area.y1 - area.y0)};
}

void move_unit(unit::unit_t& unit, point_t cell) {
    const rect_t r = moved_to(area_rect(unit), cell);
    unit.place({r.x0, r.y0, r.x1, r.y1}, unit.direction());
}

bool overlaps(const rect_t& a, const rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The direction from the user's centre to the thrown unit's centre: the
// angle from north, clockwise, in eighths rounded half to even; -1 for a
// shared centre.
std::int32_t away_direction(const unit::unit_t& user, const unit::unit_t& thrown) {
    const stratum::float_point_t from = stratum::grid_rect_center(area_rect(user));
    const stratum::float_point_t to = stratum::grid_rect_center(area_rect(thrown));
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    if (dx == 0.0 && dy == 0.0) return stratum::kNoDir;
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    double angle = std::atan2(dy, dx) + std::numbers::pi / 2.0;
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0) angle += kTwoPi;
    return static_cast<std::int32_t>(std::nearbyint(angle * 8.0 / kTwoPi)) % 8;
}

// A wall cell inside the grid under the area of `size` at `cell`.
bool wall_ahead(const unit::unit_t& unit, point_t cell) {
    const system_t* system = unit.system();
    const stratum::implement_t* floor =
        system != nullptr ? system->floor_holder().layout() : nullptr;
    if (floor == nullptr) return false;
    const std::int32_t size = std::max(1, unit.area().x1 - unit.area().x0);
    for (std::int32_t y = cell.y; y < cell.y + size; ++y)
        for (std::int32_t x = cell.x; x < cell.x + size; ++x)
            if (x >= 0 && y >= 0 && x < floor->width() && y < floor->height() &&
                floor->cell_at({x, y}).kind == stratum::kWall)
                return true;
    return false;
}

// While it lives, the defeated units stand on the floor with 1 HP, back in
// the unit map when they had left it; its end restores both.
class push_keep_defeated_t {
public:
    explicit push_keep_defeated_t(const defeated_set_t& defeated) {
        for (const auto& unit : defeated) {
            saved_.emplace_back(unit, unit->hp());
            unit->set_hp_direct(1.0, false);
            system_t* system = unit->system();
            if (system != nullptr && system->units.emplace(unit->id(), unit).second)
                inserted_.push_back(unit);
        }
    }
    push_keep_defeated_t(const push_keep_defeated_t&) = delete;
    push_keep_defeated_t& operator=(const push_keep_defeated_t&) = delete;
    ~push_keep_defeated_t() {
        for (const auto& [unit, hp] : saved_) unit->set_hp_direct(hp, false);
        for (const auto& unit : inserted_) unit->system()->units.erase(unit->id());
    }

private:
    std::vector<std::pair<std::shared_ptr<unit::unit_t>, double>> saved_;
    std::vector<std::shared_ptr<unit::unit_t>> inserted_;
};

// One pass over the queue; whether anything moved.
bool push_pass(std::vector<unit::unit_t*>& queue, point_t step, push_book_t& book, bool* moved) {
    bool any = false;
    std::size_t i = 0;
    while (i < queue.size()) {
        unit::unit_t& v = *queue[i];
        const point_t next{v.area().x0 + step.x, v.area().y0 + step.y};
        if (area_free_at(v, kBlockAllUnits, next)) {
            book.origins.emplace(&v, area_rect(v));
            move_unit(v, next);
            book.involved.insert(&v);
            book.blocked.erase(&v);
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
            if (moved != nullptr) *moved = true;
            any = true;
            continue;
        }
        if (wall_ahead(v, next)) {
            book.blocked[&v] = nullptr;
            ++i;
            continue;
        }
        const rect_t ahead = moved_to(area_rect(v), next);
        const bool single = v.area().x1 - v.area().x0 <= 1;
        const unit::unit_t* unmovable = nullptr;
        std::vector<unit::unit_t*> inserted;
        for (const auto& [id, object] : v.system()->units) {
            auto* w = dynamic_cast<unit::unit_t*>(object.get());
            if (w == nullptr || w == &v) continue;
            const rect_t wr = area_rect(*w);
            const bool in_way =
                single ? next.x >= wr.x0 && next.x < wr.x1 && next.y >= wr.y0 && next.y < wr.y1
                       : overlaps(wr, ahead);
            if (!in_way) continue;
            if (!can_be_pushed(*w)) {
                unmovable = w;
                continue;
            }
            if (std::find(queue.begin(), queue.end(), w) != queue.end()) continue;
            std::size_t entries = 1;
            if (inserted.empty()) {
                // The rest of v's way, this entry included, passes on to the
                // first unit in it: a unit thrown into a movable one stays
                // and the other goes the whole way.
                const auto rest =
                    std::remove(queue.begin() + static_cast<std::ptrdiff_t>(i), queue.end(), &v);
                entries = static_cast<std::size_t>(queue.end() - rest);
                queue.erase(rest, queue.end());
            }
            inserted.insert(inserted.end(), entries, w);
        }
        if (!inserted.empty()) {
            book.blocked.erase(&v);
            book.origins.emplace(&v, area_rect(v));
            book.involved.insert(&v);
            queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(i), inserted.begin(),
                         inserted.end());
            i += inserted.size();
            any = true;
        } else {
            if (unmovable != nullptr) book.blocked[&v] = unmovable;
            ++i;
        }
    }
    return any;
}

}  // namespace

bool unit_by_id_t::operator()(const unit::unit_t* a, const unit::unit_t* b) const {
    return a->id() < b->id();
}

bool can_be_pushed(const unit::unit_t& unit) {
    return unit.hp() >= 1.0 && !unit.has_record_flag() && unit.hug_state() != -1 &&
           !unit.has_passive(kUnpushable);
}

std::int32_t push_units(unit::unit_t& thrown, const info::skillinf_t& effect,
                        const unit::unit_t& user, push_book_t& book, const defeated_set_t& defeated,
                        bool* moved) {
    const std::int32_t direction =
        effect.param(0) != 0 ? user.direction() : away_direction(user, thrown);
    const point_t step = stratum::dir_offset(direction);
    const push_keep_defeated_t keep(defeated);
    std::vector<unit::unit_t*> queue(static_cast<std::size_t>(std::max(1, effect.param(1))),
                                     &thrown);
    // Each pass moves a unit or hands a way on to a unit further ahead, so
    // the passes end; the bound only guards against a floor that lets units
    // overlap.
    const std::size_t max_passes =
        thrown.system() != nullptr ? 4 * (queue.size() + thrown.system()->units.size()) + 8 : 0;
    for (std::size_t pass = 0; pass < max_passes && !queue.empty(); ++pass)
        if (!push_pass(queue, step, book, moved)) break;
    for (unit::unit_t* unit : queue) {
        book.origins.emplace(unit, area_rect(*unit));
        book.involved.insert(unit);
    }
    return direction;
}

std::unique_ptr<act::crash_record_t> collision_damage(act::action_t& act, const unit::unit_t& user,
                                                      unit::unit_t& victim,
                                                      const collision_t& collision) {
    const std::uint32_t rate_id = (victim.flags() & kPartyFlag) != 0       ? kPartyRate
                                  : (victim.flags() & kCompanionFlag) != 0 ? kCompanionRate
                                  : (victim.flags() & kBossRankFlag) != 0  ? kBossRate
                                                                           : kOtherRate;
    const double m = victim.max_hp();
    const double before = victim.clamp_to_hp(m);
    double damage = m * ::battle_config().get_real(rate_id, kDefaultRate);
    if (victim.has_passive(kGuard)) {
        // The most negative and the largest other guard amount.
        double low = 0.0, high = 0.0;
        for (const auto& [bytes, count] : victim.collect_passives(kGuard)) {
            const double v = info::passiveinf_t(bytes).amount(1);
            if (v < 0.0)
                low = std::min(low, v);
            else
                high = std::max(high, v);
        }
        damage *= 1.0 + low + high;
    }
    damage = std::clamp(std::floor(std::nearbyint(damage)), 1.0, kMaxDamage);
    victim.set_hp(before - damage, false, m);
    // A unit already down (one the use defeated, thrown with the others)
    // does not fall a second time.
    const bool dead = before >= 1.0 && victim.hp() < 1.0;

    const bool same_side = party_side(victim) == party_side(user);
    std::int32_t fate = 0;
    if (dead) {
        fate = same_side ? kSameSideDeath : kOtherSideDeath;
        if (collision.owner != nullptr && (victim.current_record().flags70() & kReactsBit) != 0)
            collision.owner->voices.push_back(same_side ? kSameSideReaction : kOtherSideReaction);
        act::fallen_t fallen;
        fallen.id = victim.id();
        fallen.kind = victim.current_record().id();
        fallen.info = victim.current_record();
        fallen.cell = area_rect(victim);
        fallen.flags = victim.flags();
        fallen.fate = fate;
        act.fallen.push_back(fallen);
    }
    const auto amount = static_cast<std::int32_t>(damage);
    data::text_builder_t line = data::text_table().plain(kDamageText);
    unit::append_colored_name(line, victim);
    line.set_number(amount).set_colour(L"[]");
    push_show_log<6>(act, line.to_text());

    knockback_values_t values;
    values.timing = collision.timing;
    values.cell = collision.origin;
    values.home = area_rect(victim);
    values.direction = collision.direction;
    values.hp_before = before;
    values.hp_after = victim.clamp_to_hp(m);
    values.hp_max = m;
    values.change = -damage;
    values.fate = fate;
    values.thrown = collision.thrown;
    values.stopped = collision.stopped;
    return make_knockback_record(victim, values);
}

}  // namespace vessik::battle::logic
