// The battle system: construction, destruction and the floor opening.
#include "battle/system/system.h"

#include <lua.hpp>

#include "app/settings_values.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/floor_opening.h"
#include "battle/logic/skill_queues.h"
#include "battle/system/auto_save.h"
#include "battle/system/driver_requests.h"
#include "battle/system/floor_queries.h"
#include "battle/system/log_sequence.h"
#include "battle/system/save_services.h"
#include "battle/units/companion_walks.h"
#include "core/input_device.h"
#include "core/suicider.h"
#include "data/rules/game_mode.h"
#include "data/save/battle_resource_backup.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "interface/actors/load_accelerator.h"
#include "interface/commands/implement.h"
#include "script/lua_script.h"
#include "script/script_variables.h"

namespace vessik::battle {
namespace {

// The battle's life runs from a constructor that draws the seed, starts the random engines and
// builds the interface, through the opening of the floor, to a destructor that hands resources
// back to the scripts and takes the units and interface down in a fixed order. Opening the floor
// queues a chain of interface commands, and the last of them makes the driver. The system holds
// that driver only weakly, so the queries about it must cope with its absence. The unit map is the
// owning store that the opening searches and the destructor empties.
lua_State* host_state() {
    CLuaScript* host = GetScriptHost();
    return host != nullptr ? host->state() : nullptr;
}

}  // namespace

// The members are initialised in the order the class declares them, so difficulty must stay
// declared ahead of floor_state, which is built from it.
system_t::system_t(const std::shared_ptr<core::core_t>& self, bool init_flag, bool mp_raised)
    : core::stepping::core_t(self, &scene_3d_, &events_),
      difficulty(info::difficultyinf_for(GetScriptVar("Difficulty"))),
      seed(make_seed()),
      floor_state(difficulty),
      entry_pending(!init_flag),
      mp_regenerated(mp_raised),
      init_flag(init_flag) {
    restart_log_sequence();
    driver_requests_ = std::make_unique<driver_requests_t>();
    driver_requests_->script_events = &events_;
    if (lua_State* state = host_state()) lua_gc(state, LUA_GCCOLLECT, 0);
    // The interface is handed raw pointers to members of this object. They are declared before
    // interface_ and so are destroyed after it; keep that order.
    interface_ = Interface::make_interface({.advancers = &advancers(),
                                            .events = &events_,
                                            .scene_3d = &scene_3d_,
                                            .floor = &floor_holder_,
                                            .core = this});
    Interface::keep_load_accelerator(load_accelerators);
    floor_desc.dungeon_kind = dungeon_kind_of(data::ivalue_at(12));

    // The selector chooses both the seed word and its rotation: 30 takes word 30 & 3 = 2 rotated
    // left by 30 bits, and 13 steps are then skipped. Changing either number changes the floors a
    // given seed produces.
    make_seeded_engine(rlocate, seed, 0, 3);
    make_seeded_engine(rtrap, seed, 30, 13);
    make_seeded_engine(reloc, seed, 16, 11);
    make_seeded_engine(ritem, seed, 2, 5);
    // These four share selector 16, so they run through one sequence and differ only in how far
    // along it they start: 7, 11, 13 and 17 steps.
    make_seeded_engine(racqs[0], seed, 16, 7);
    make_seeded_engine(racqs[1], seed, 16, 11);
    make_seeded_engine(racqs[2], seed, 16, 13);
    make_seeded_engine(racqs[3], seed, 16, 17);
    make_seeded_engine(rbomb, seed, 22, 17);

    liveness().add(setup_cell);
    liveness().add(opening_cell);

    data::sections().battle.clear();  // a pending saved battle is discarded
    data::reset_result();
    data::invalidate_items();

    data::dungeon_instance().change();
    data::set_ivalue(19, static_cast<std::int32_t>(0x80000000u));
    data::set_ivalue(20, static_cast<std::int32_t>(0x80000000u));
    data::set_ivalue(21, 4);
    location_text() = save_services().auto_save_label();

    scene_3d_.scene().camera = std::make_shared<graphic::raw_camera_t>(
        graphic::raw_camera_t{11.0f, 11.0f, 11.0f, 11.0f, 11.0f, 11.0f});
    scene_3d_.scene().projection =
        std::make_shared<graphic::FLDPERS>(graphic::FLDPERS{11.0f, 11.0f, 11.0f, 11.0f});
    scene_3d_.attach(*this);
    core::input_device().refresh();
}

system_t::~system_t() {
    // The scene's resources stay with the script until _BTL_Release. The
    // host's current state is asked now: the battle can outlive the state
    // it was made under.
    std::vector<std::shared_ptr<void>> resources;
    if (lua_State* state = host_state()) {
        auto backup = data::back_up_battle_resources(resources);
        backup->push(state);
        lua_setfield(state, LUA_GLOBALSINDEX, "btl_backuped_resource");
    }
    data::sections().battle.clear();
    // Must come before units.clear(): the listener entries are weak pointers, which can expire
    // once the map lets go of its units.
    record_active_valets(listeners);
    units.clear();
    // The interface's nodes are torn down while the battle's 3-D scene still
    // lives: a darkness going gives the scene its light and ambient back.
    suicider::teardown(suicide_list());
}

double system_t::fast_forward_factor() const {
    // driver_idle also answers true when no driver lives, so the expired test is what keeps the
    // factor at 5.0 in that case.
    if (settings_values().BtlSkipEnable == 0 && !driver.expired() && driver_idle()) {
        turn_holder.reset();
        return 1.0;
    }
    return 5.0;
}

// The locked pointer keeps the driver alive for the length of the call.
bool system_t::driver_idle() const {
    const auto locked = driver.lock();
    return !locked || locked->is_ready();
}

bool system_t::driver_has_plan() const {
    const auto locked = driver.lock();
    return locked && locked->plan() != nullptr;
}

void system_t::floor_started() {
    start_floor(*this);
}

void system_t::open_floor() {
    floor_started();
    opening_cell.reset();
    state().zero_next_frame = true;

    std::shared_ptr<unit::object_t> party;
    // Walks the map in ascending id order and stops at the first unit with flag bit 0 set; objects
    // that are not units fail the cast and are passed over.
    for (const auto& [id, object] : units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit != nullptr && (unit->flags() & 1u) != 0) {
            party = object;
            break;
        }
    }
    using Interface::role_t;
    if (party) {
        auto cell = std::make_shared<int>(0);
        liveness().add(cell);  // the scene lives while the caption shows
        auto node = ui().push(role_t::command, Interface::caption_command(
                                                   _BTL_GetFloorName(data::ivalue_at(7)), cell));
        // Each push is given the node returned by the one before, which links the commands into a
        // sequence; the indicators join it only when their floor state is set.
        node = ui().push(role_t::command, Interface::wait_command(3.0), node);
        // The lambda is mutable so that it can drop its own copy of the cell; the local copy goes
        // when this block ends.
        node = ui().push(role_t::command,
                         Interface::callback_command([cell]() mutable { cell.reset(); }), node);
        if (floor_state.alert)
            node = ui().push(role_t::command,
                             Interface::indicator_command(Interface::command_kind_t::alert, true),
                             node);
        if (floor_state.anacoustic)
            node = ui().push(
                role_t::command,
                Interface::indicator_command(Interface::command_kind_t::anacoustic, true), node);
        ui().implement().cockpit().radar(data::ivalue_at(5));
        // Captured weakly because the system owns the interface that holds the command: a shared
        // pointer would form a cycle, and if the system has gone by then no driver is made.
        std::weak_ptr<system_t> self = std::static_pointer_cast<system_t>(weak_self().lock());
        ui().push(role_t::command, Interface::callback_command([self] {
                      if (auto system = self.lock()) make_battle_main(*system);
                  }),
                  node);
    } else {
        ui().push(role_t::command, Interface::nothing_command());
    }
    started[0] = 1;
}

void system_t::create_driver(const std::weak_ptr<unit::object_t>& party_unit) {
    if (!party_unit.expired()) make_battle_main(*this);
}

process::stepping::process_t<system_t>& battle_process() {
    // Built on the first call, and the same object is returned from then on.
    static process::stepping::process_t<system_t> process("Battle");
    return process;
}

system_t* current_system() {
    auto& process = battle_process();
    if (process.body == nullptr) return nullptr;
    // The cast gives null when the body's core is of another type, so callers have to test the
    // result even while a body exists.
    return dynamic_cast<system_t*>(process.body->core_ptr);
}

}  // namespace vessik::battle
