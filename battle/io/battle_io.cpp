// The battle's item and status interface: its binding to the battle, how
// it is obtained, and the operations that decide little.
#include "battle/io/battle_io.h"

#include "battle/diagnostics/command_state.h"
#include "battle/driver/battle_main.h"
#include "battle/io/belongings.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/system/valet_unlocks.h"
#include "battle/units/companion_line.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/records/master_tables.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

// The passive kinds the menus ask about.
constexpr info::passive kPassive37 = 37;
constexpr info::passive kPassive107 = 107;

}  // namespace

// Whether a driver was given is kept apart from the weak pointer, because an expired weak pointer
// looks the same as one that was never set. live() needs the difference: it refuses in the first
// case and goes on in the second.
io_t::io_t(system_t& system, const std::shared_ptr<main_t>& driver)
    : system_(system.weak_self()), driver_(driver), bound_to_driver_(driver != nullptr) {}

io_t::~io_t() = default;

// The raw system pointer in the result is good only while `hold` lives, so a caller keeps the
// whole live_t until it has finished with the system.
std::optional<io_t::live_t> io_t::live() {
    live_t live;
    live.hold = system_.lock();
    if (!live.hold) return std::nullopt;
    live.system = static_cast<system_t*>(live.hold.get());
    live.driver = driver_.lock();
    // Without a bound driver a null one passes through here, so operations that need the driver
    // test it again themselves.
    if (bound_to_driver_ && !live.driver) return std::nullopt;
    live.player = active_player(*live.system);
    return live;
}

// The returned pointer keeps the unit alive but not the system: the hold on that ends with this
// call.
std::shared_ptr<unit::player_unit_t> io_t::player() {
    const auto now = live();
    return now ? now->player : nullptr;
}

bool io_t::has_passive_37() {
    const auto unit = player();
    return unit && unit->has_passive(kPassive37);
}

bool io_t::has_passive_107() {
    const auto unit = player();
    return unit && unit->has_passive(kPassive107);
}

bool io_t::battle_flag_a() {
    // Read from the game data without asking live(), so it answers even after the battle is gone.
    return data::game_style().maze_flag != 0;
}

bool io_t::battle_flag_b() {
    const auto now = live();
    // Tested before the override, which therefore cannot allow saving once the battle is gone.
    if (!now) return false;
    return diagnostics::save_override() != 0 || !now->system->save_disabled;
}

std::intptr_t io_t::battle_value() {
    const auto now = live();
    return now ? now->system->floor_desc.level : 0;
}

// The hold on the system is released on return, so the caller must not keep this raw pointer
// beyond the battle.
core::has_3d_t* io_t::holder3d() {
    const auto now = live();
    return now ? &now->system->scene_3d() : nullptr;
}

Interface::interface_t* io_t::interface() {
    const auto now = live();
    return now ? &now->system->ui() : nullptr;
}

bool io_t::is_unit_alive(std::int32_t valet) {
    const auto now = live();
    return now && battle::is_unit_alive(*now->system, valet, /*living=*/true);
}

std::vector<std::int32_t> io_t::unlocks() {
    const auto now = live();
    if (!now || !now->player) return {};
    return valet_unlock_ids(*now->system);
}

bool io_t::has_player() {
    return player() != nullptr;
}

std::int32_t io_t::request(const state_t& state, bool) {
    const auto now = live();
    if (!now || !now->driver) return kNothing;
    now->driver->open_manual(state);
    return camp::result::kCloseAll;
}

std::optional<prepared_item_use_t> io_t::prepare_item_use(std::int32_t index) {
    const data::item_t* item = io_ops::belonging(index);
    auto unit = player();
    if (item == nullptr || !unit) return std::nullopt;
    const info::skillinf_t skill = info::skillinf_by_id(item->id);
    if (!skill) return std::nullopt;
    // The entry is copied, so later changes to the belongings do not reach the prepared use. The
    // second skill starts empty.
    return prepared_item_use_t{std::move(unit), *item, skill, {}};
}

std::shared_ptr<io_t> make_io() {
    system_t* system = current_system();
    if (system == nullptr) return nullptr;
    // The interface keeps the driver weakly: the lock only proves it lives.
    const std::shared_ptr<main_t> driver = system->driver.lock();
    // Passing a null driver on would build an interface that counts as made without one, and it
    // would go on answering for as long as the system lives.
    if (!driver) return nullptr;
    return std::make_shared<io_t>(*system, driver);
}

bool io_item_usable(system_t& system, std::int32_t index) {
    advance_log_sequence();
    const std::shared_ptr<main_t> driver = system.driver.lock();
    // The lock may give null here. The interface then counts as made without a driver, and
    // can_place() still answers, since it needs only the system.
    io_t io(system, driver);
    return io.can_place(index, /*restricted=*/true);
}

}  // namespace vessik::battle
