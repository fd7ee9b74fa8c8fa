// The spawn reactions of a hit unit: transformation, reinforcements, split.
#include "battle/damage/spawn_reactions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/subject_ref.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/companion_line.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_creation.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;

// Log lines: a transformation (the new unit's name), reinforcements and a
// split (U's name).
constexpr std::int32_t kTransformText = 165;
constexpr std::int32_t kReinforcementText = 158;
constexpr std::int32_t kSplitText = 108;
// Rank flag bits handed on to the new units: the boss and the third flag.
constexpr std::uint32_t kBossRank = 0x02;
constexpr std::uint32_t kThirdRank = 0x04;
// Unit record byte 69: the unit is an object of 1 HP at most.
constexpr std::uint8_t kOneHpObject = 0x40;
// An HP value of this or more stands for the maximum.
constexpr double kMeansMaximum = 99999.0;
constexpr const char* kReinforcementSound = "sc165";

std::uint32_t rank_flags(const unit::unit_t& unit) {
    return (unit.flags() >> 8) & 0xFFu;
}

point_t direction_vector(std::int32_t d) {
    static constexpr point_t kVectors[8] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                            {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    return d >= 0 && d < 8 ? kVectors[d] : point_t{0, 0};
}

// U lifted out of the grid for the searches (its rectangle at (0, 0), so
// its own cells count as free) until put back.
class lifted_t {
public:
    explicit lifted_t(unit::unit_t& unit) : unit_(unit), home_(unit.area()) {
        const std::int32_t n = unit.size();
        unit.place({0, 0, n, n}, unit.direction());
    }
    lifted_t(const lifted_t&) = delete;
    lifted_t& operator=(const lifted_t&) = delete;
    ~lifted_t() { put_back(); }
    void put_back() { unit_.place(home_, unit_.direction()); }
    const unit::area_t& home() const { return home_; }

private:
    unit::unit_t& unit_;
    unit::area_t home_;
};

// One reaction: U, where it stood, the search direction and the batch the
// new units' figures wait for.
struct spawn_step_t {
    spawn_step_t(act::action_t& action, act::subject_t& record, target_record_t& target)
        : action(action),
          record(action, record),
          u(*target.unit),
          system(*target.unit->system()),
          direction(spawn_search_direction(u.direction())),
          batch(std::make_shared<std::int32_t>(0)) {}

    found_cell_t search(const info::unitinf_t& r, point_t from) const {
        placement_t placement;
        placement.kind = r.kind();
        placement.size = r.size();
        placement.info_id = r.id();
        placement.system = &system;
        return find_free_neighbour_cell(from, direction, placement, 0, nullptr);
    }

    std::shared_ptr<unit::enemy_unit_t> create(const info::unitinf_t& r, point_t cell) const {
        unit_request_t request;
        request.level_mode = 0;
        request.level = u.level();
        request.boss = (rank_flags(u) & kBossRank) != 0;
        request.mutant = (rank_flags(u) & kThirdRank) != 0;
        request.visibility_source = batch;
        request.hide_option = 1;
        return create_unit(system, r, {cell.x, cell.y}, u.direction(), request).unit;
    }

    // A new act target record with the target's hit state, the HP display
    // when asked, the condition marks when V holds conditions of its own,
    // and the turn's list of added units.
    void register_unit(const std::shared_ptr<unit::enemy_unit_t>& v, bool show_hp) {
        const std::int32_t hit_state = record.get().hit_result;
        action.subjects.emplace_back(*v);
        action.subjects.back().hit_result = hit_state;
        if (show_hp)
            push_show_hp(action, *v, v->current_hp(), v->max_hp(), v->is_in_danger() ? 1 : 0,
                         /*immediate=*/true);
        const data::timed_passives_t* own = v->conditions();
        if (own != nullptr && !own->empty())
            push_actor_condition_so(action, *v, v->condition_marks(), v->effect_marks(), false);
        system.added_units.push_back(v);
    }

    // U's figure goes when the batch's figures show, with an effect of
    // `smoke` (0 none).
    void erase_u(std::int32_t smoke) {
        auto erase = std::make_unique<act::erase_actors_t>();
        erase->units = {u.id()};
        erase->object = batch;
        erase->late = true;
        erase->smoke = smoke;
        action.suborders.push_back(std::move(erase));
    }

    void log_name(std::int32_t text, const unit::unit_t& named) {
        data::text_builder_t builder = data::text_table().plain(text);
        push_show_log<4>(action, unit::append_colored_name(builder, named).to_text());
    }

    void shake(std::int32_t size) {
        const double s = 0.5 + 0.5 * std::clamp(size - 2, 0, 1);
        push_shake_so(action, s, s, /*late=*/true, /*lead=*/0.0);
    }

    void sound(std::string name, float volume, bool late) {
        auto sound = std::make_unique<act::sound_so>();
        sound->sound = basic_string_t<char>(name.c_str(), static_cast<std::int32_t>(name.size()));
        sound->volume = volume;
        sound->late = late;
        action.suborders.push_back(std::move(sound));
    }

    // The target's destination is none: it does not stay where it stood.
    void clear_destination() {
        record.get().home = {act::kNoCell, act::kNoCell, act::kNoCell, act::kNoCell};
    }

    // U leaves the unit map without a defeat: the new units stand for it.
    void retire_u() {
        if (system.units.erase(u.id()) != 0) ++system.unit_map_changes;
    }

    act::action_t& action;
    subject_ref_t record;
    unit::unit_t& u;
    system_t& system;
    std::int32_t direction;
    std::shared_ptr<std::int32_t> batch;
};

// Gives V the HP h through its HP store, within its maximum (1 for a
// one-HP object).
void set_capped_hp(unit::enemy_unit_t& v, double h) {
    const double ceiling =
        (v.current_record().flags69() & kOneHpObject) != 0 ? std::min(1.0, v.max_hp()) : v.max_hp();
    v.set_hp(std::min(h, ceiling), false, ceiling);
}

// The corner distance of rect_distance measured with |dx| + |dy|.
std::int64_t manhattan(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    return std::llabs(ax - bx) + std::llabs(ay - by);
}
std::int64_t point_rect_manhattan(std::int64_t x, std::int64_t y, const rect_t& r) {
    const std::int64_t right = std::int64_t{r.x1} - 1, bottom = std::int64_t{r.y1} - 1;
    return std::min({manhattan(x, y, r.x0, r.y0), manhattan(x, y, r.x0, bottom),
                     manhattan(x, y, right, r.y0), manhattan(x, y, right, bottom)});
}
std::int64_t rect_manhattan(const rect_t& a, const rect_t& b) {
    const auto single = [](const rect_t& r) { return r.x1 - r.x0 == 1 && r.y1 - r.y0 == 1; };
    if (single(a) && single(b)) return manhattan(a.x0, a.y0, b.x0, b.y0);
    if (single(a)) return point_rect_manhattan(a.x0, a.y0, b);
    if (single(b)) return point_rect_manhattan(b.x0, b.y0, a);
    const std::int64_t right = std::int64_t{a.x1} - 1, bottom = std::int64_t{a.y1} - 1;
    return std::min({point_rect_manhattan(a.x0, a.y0, b), point_rect_manhattan(a.x0, bottom, b),
                     point_rect_manhattan(right, a.y0, b), point_rect_manhattan(right, bottom, b)});
}

// The split's base position: the scanned position among U's old cells whose
// found cell lies nearest to U's old rectangle (e), then to the user's
// rectangle (g, then f by |dx| + |dy|); the first in scan order on a tie.
point_t split_base(const spawn_step_t& reaction, const info::unitinf_t& first, const rect_t& old,
                   const rect_t& user) {
    const std::int32_t n = old.x1 - old.x0, s = first.size();
    point_t best{old.x0, old.y0};
    struct score_t {
        std::int64_t e, g, f;
        auto operator<=>(const score_t&) const = default;
    };
    bool any = false;
    score_t best_score{};
    for (std::int32_t y = old.y0; y <= old.y0 + (n - s); ++y)
        for (std::int32_t x = old.x0; x <= old.x0 + (n - s); ++x) {
            const found_cell_t found = reaction.search(first, {x, y});
            if (!found.found) continue;
            const rect_t b{found.cell.x, found.cell.y, found.cell.x + s, found.cell.y + s};
            const score_t score{rect_distance(old, b), rect_distance(user, b),
                                rect_manhattan(user, b)};
            if (!any || score < best_score) {
                any = true;
                best_score = score;
                best = {x, y};
            }
        }
    return best;
}

// The hit-point gauge of V's actor shows its HP, maximum and weakened flag.
void refresh_unit_gauge(system_t& system, const unit::unit_t& v) {
    Interface::command_t gauge =
        Interface::actor_command(Interface::command_kind_t::hp_gauge, v.id());
    gauge.text = v.display_name();
    gauge.flag = v.is_in_danger();
    gauge.reals = {v.hp(), v.max_hp()};
    system.ui().push(Interface::role_t::command, std::move(gauge));
}

}  // namespace

std::int32_t spawn_search_direction(std::int32_t facing) {
    return (facing + 4) % 8;
}

void transform_unit(act::action_t& action, act::subject_t& record, target_record_t& target) {
    if (!target.transform_target || target.unit == nullptr || target.unit->system() == nullptr)
        return;
    spawn_step_t reaction(action, record, target);
    unit::unit_t& u = reaction.u;
    const info::unitinf_t& r = *target.transform_target;
    const double h = std::max(1.0, u.current_hp());
    lifted_t lifted(u);
    std::shared_ptr<unit::enemy_unit_t> v;
    if (const found_cell_t found = reaction.search(r, {lifted.home().x0, lifted.home().y0});
        found.found)
        v = reaction.create(r, found.cell);
    if (v) {
        set_capped_hp(*v, h);
        v->assign_conditions_from(u);
        reaction.register_unit(v, /*show_hp=*/true);
    }
    lifted.put_back();
    if (!v) return;
    reaction.clear_destination();
    reaction.erase_u(u.size());
    reaction.log_name(kTransformText, *v);
    reaction.retire_u();
}

void spawn_beside(act::action_t& action, act::subject_t& record, target_record_t& target) {
    if (!target.spawn_records || target.unit == nullptr || target.unit->system() == nullptr) return;
    spawn_step_t reaction(action, record, target);
    unit::unit_t& u = reaction.u;
    const double h = std::max(1.0, std::floor((std::max(1.0, u.current_hp()) + 1.0) * 0.5));
    lifted_t lifted(u);
    std::int32_t m = 0;
    bool created = false;
    for (const info::unitinf_t& r : *target.spawn_records) {
        const found_cell_t found = reaction.search(r, {lifted.home().x0, lifted.home().y0});
        if (!found.found) continue;
        const std::shared_ptr<unit::enemy_unit_t> v = reaction.create(r, found.cell);
        if (!v) continue;
        created = true;
        m = std::max(m, r.size());
        v->assign_conditions_from(u);
        set_capped_hp(*v, h);
        reaction.register_unit(v, /*show_hp=*/true);
    }
    lifted.put_back();
    if (!created) return;
    reaction.clear_destination();
    reaction.erase_u(0);
    reaction.log_name(kReinforcementText, u);
    if (m > 1) {
        reaction.shake(m);
        reaction.sound(kReinforcementSound, 1.0f, /*late=*/false);
    }
}

void split_unit(act::action_t& action, act::subject_t& record, target_record_t& target) {
    if (!target.split_records || target.unit == nullptr || target.unit->system() == nullptr) return;
    spawn_step_t reaction(action, record, target);
    unit::unit_t& u = reaction.u;
    const target_record_t::split_request_t& split = *target.split_records;
    const bool shape_shown = reaction.system.ui().actor_shape_check(u.id());
    const std::int32_t n = u.size();
    lifted_t lifted(u);
    const unit::area_t& home = lifted.home();
    point_t p{home.x0, home.y0};
    if (!split.records.empty() && split.records.front().size() < n)
        p = split_base(reaction, split.records.front(), {home.x0, home.y0, home.x1, home.y1},
                       action.user.cell);
    bool created = false;
    for (const info::unitinf_t& r : split.records) {
        const found_cell_t found = reaction.search(r, p);
        if (!found.found) continue;
        const std::shared_ptr<unit::enemy_unit_t> v = reaction.create(r, found.cell);
        if (!v) continue;
        v->assign_conditions_from(u);
        // A ratio that is not a number counts as not below 1.
        if (split.ratio < 1.0) {
            const double maximum = v->max_hp();
            double share = std::max(1.0, maximum * split.ratio);
            if (share >= kMeansMaximum) share = maximum;
            v->set_hp(share, false, maximum);
            v->invalidate_caches();
            refresh_unit_gauge(reaction.system, *v);
        }
        reaction.register_unit(v, /*show_hp=*/false);
        if (!created && r.size() > 1) {
            const point_t step = direction_vector(reaction.direction);
            p = {p.x + step.x * (r.size() - 1), p.y + step.y * (r.size() - 1)};
        }
        created = true;
    }
    lifted.put_back();
    if (!created) return;
    reaction.clear_destination();
    if (shape_shown) {
        auto shows = std::make_unique<act::shows_so<3>>();
        shows->entries.emplace_back(u.id(), reaction.batch);
        shows->fade_opt_a = true;
        shows->fade_opt_b = true;
        shows->fade_arg = -2;
        action.suborders.push_back(std::move(shows));
    } else {
        show_unit_actor(reaction.system, u, reaction.batch);
    }
    reaction.erase_u(0);
    reaction.log_name(kSplitText, u);
    if (n > 1) reaction.shake(n);
    if (split.cause && split.cause.param(1) != 0) {
        char name[16];
        std::snprintf(name, sizeof name, "sc%03d", split.cause.param(1));
        const float volume = 0.75f + 0.25f * std::clamp((n - 1) * 0.5f, 0.0f, 1.0f);
        reaction.sound(name, volume, /*late=*/true);
    }
    reaction.retire_u();
}

}  // namespace vessik::battle::logic
