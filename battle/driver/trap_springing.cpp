// Trap springing.
#include "battle/driver/trap_springing.h"

#include <memory>
#include <utility>
#include <vector>

#include "battle/acts/act_builder.h"
#include "battle/acts/move_pace.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/floor_exits.h"
#include "battle/logic/trap_skill.h"
#include "battle/system/system.h"
#include "battle/units/listener_walk.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/records/passive_record.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

// Object kinds: 3 springs even during a suspension, 4 can be avoided.
constexpr std::int32_t kUnstoppableKind = 3;
constexpr std::int32_t kAvoidableKind = 4;
// Effect kinds (the record's word at offset 20) besides the ways off the
// floor (battle/driver/floor_exits.h).
constexpr std::int32_t kSkillEffect = 1;
constexpr std::int32_t kUnhandledEffect = 5;
constexpr std::int32_t kUnhandledEffectToo = 7;
// Flag byte 71: reveal after springing, remove after springing, a slow
// presentation for exits and falls.
constexpr std::uint8_t kRevealFlag = 0x01;
constexpr std::uint8_t kRemoveFlag = 0x02;
constexpr std::uint8_t kSlowFlag = 0x04;
constexpr double kSlowDelay = 0.8;
// The passives: trap avoidance modifiers and protective items.
constexpr info::passive kTrapModifierPassive = 13;
constexpr info::passive kProtectionPassive = 70;
// The battle configuration's avoidance chance.
constexpr std::int32_t kAvoidanceConfig = 30;
// The party's situations: a trap avoided or slowly sprung, a protection used.
constexpr std::int32_t kAvoidedVoice = 13;
constexpr std::int32_t kProtectedVoice = 14;
// Messages.
constexpr std::int32_t kProtectedText = 114;
constexpr std::int32_t kAvoidedText = 115;
constexpr std::int32_t kPassedOverText = 123;
constexpr std::int32_t kSuspendedText = 242;
// The fall through the floor.
constexpr double kDropSpeed = 1.0;

// The party's voices for a situation. Least: the party's units carry no
// voice lines yet, so every situation has none.
std::vector<Interface::voice_request_t> situation_voices(system_t& /*system*/,
                                                         std::int32_t /*situation*/) {
    return {};
}

double passive_modifier(const unit::unit_t& unit) {
    double sum = 0.0;
    for (const auto& [record, count] : unit.collect_passives(kTrapModifierPassive)) {
        const float coefficient = info::passiveinf_t(record).amount_a();
        // The product is formed in float and widened afterwards, so it carries float rounding. Two
        // of a passive with coefficient 0.25 add 0.5.
        sum += static_cast<double>(static_cast<float>(count) * coefficient);
    }
    return sum;
}

// The belongings entry a kind-70 passive's item id names: the first one of
// that id that is not at once equipment, sealed and owned.
data::item_t* protective_item(data::item_list_t& belongings, std::int32_t id) {
    for (data::item_t& item : belongings.items()) {
        // It takes the three conditions together to lock an item: sealed equipment without an
        // owner can still be used up, and so can anything that is not equipment.
        const bool locked = item.is_equipment() && (item.flags & data::kItemSealed) != 0 &&
                            item.count_or_owner != 0;
        if (item.id == id && !locked) return &item;
    }
    return nullptr;
}

// Uses up one protective item for the player; false when it has none.
bool use_protection(unit::player_unit_t& player, step_context_t& context) {
    if (!player.has_passive(kProtectionPassive)) return false;
    data::item_list_t belongings(data::sections().items);
    belongings.mark_changed();
    // A passive whose item is not in the belongings is passed over and the next one tried. The
    // first item found ends the search, so one call uses up one item at most.
    for (const auto& [record, count] : player.collect_passives(kProtectionPassive)) {
        data::item_t* item = protective_item(belongings, info::passiveinf_t(record).param(0));
        if (item == nullptr) continue;
        // The id is copied before the erase because `item` points into the list being changed, and
        // the message below still needs it.
        const std::int32_t id = item->id;
        if (!belongings.erase(item, false)) {
            data::invalidate_items();
            player.invalidate_caches();
        }
        context.add_lines(kProtectedText, {.record = id});
        return true;
    }
    return false;
}

}  // namespace

bool trap_fires(engine64_t& engine, double p, double s) {
    const bool avoided = Xorshift::canonical(engine) < p;
    // The second draw is taken just where it can change the outcome: for an avoided trap when s is
    // positive, for one that would fire when s is negative. With p = 0.3 and uniform draws, s =
    // 0.5 fires with chance 0.7 + 0.3 x 0.5 = 0.85, and s = -0.5 with 0.7 x 0.5 = 0.35. A call
    // therefore takes one or two draws, and reordering the tests would shift the engine's later
    // results.
    if (s > 0.0) return !avoided || Xorshift::canonical(engine) < s;
    if (s < 0.0) return !avoided && !(Xorshift::canonical(engine) < -s);
    return !avoided;
}

double trap_modifier(system_t& system, const unit::player_unit_t& player) {
    double sum = passive_modifier(player);
    event_broadcast(system.listeners, [&sum](unit::object_t& object) {
        // Listeners that are not units carry no passives to collect and add nothing to the sum.
        if (const auto* unit = dynamic_cast<const unit::unit_t*>(&object))
            sum += passive_modifier(*unit);
    });
    return sum;
}

std::int32_t run_trap_skill(main_t& driver, unit::ltrap_t& trap, unit::player_unit_t& player,
                            step_context_t& context, bool triggered) {
    const info::unitinf_t& record = trap.current_record();
    const info::skillinf_t skill = info::skillinf_by_id(record.id());
    if (!skill) return 0;
    act::act_list_t acts;
    // The player acts as the skill's user. shared_from_this needs the player to be owned by a
    // shared_ptr already.
    const auto user = std::static_pointer_cast<unit::unit_t>(player.shared_from_this());
    const std::int32_t result =
        logic::run_trap_skill(acts, user, record.id(), record, skill, triggered);
    if (!acts.empty()) {
        // The step's waiting messages go out before the orders, so the text about the trap
        // precedes what its skill does. Without orders the messages stay in the context for the
        // caller.
        context.flush_messages();
        act::play_orders(driver.system().ui(), acts);
    }
    return result;
}

// Works in three stages. The checks first settle whether the trap takes effect, by clearing
// `effect`, `motion` and `singly`; the presentation is then pushed onto one chain; the switch last
// adds the effect behind it. Moving a push changes what the player sees first.
floor_interaction_t spring_trap(main_t& driver, unit::ltrap_t& trap, unit::player_unit_t& player,
                                step_context_t& context, bool passed_over) {
    system_t& system = driver.system();
    Interface::interface_t& ui = system.ui();
    const info::unitinf_t& record = trap.current_record();
    std::int32_t effect = record.subtype();
    // These two effects end before any message, draw or use of an item.
    if (effect == kUnhandledEffect || effect == kUnhandledEffectToo) return {};

    const std::int32_t kind = record.kind();
    // Under a suspension the trap gives a sound and a message, then returns: no avoidance draw is
    // taken, no item is used, and the trap is neither removed nor revealed.
    if (system.floor_state.stw && kind != kUnstoppableKind) {
        auto chain = std::make_shared<command_chain_t>(ui, Interface::role_t::follow_up);
        chain->sound("se001");
        const std::int32_t id = record.id();
        context.add_lines(kSuspendedText, {.record = id});
        return {true, false, -1, nullptr, std::move(chain)};
    }

    bool triggered = true;
    std::int32_t voice = 0;
    double delay = 0.0;
    // The record's equip_type serves here as the motion's number and its quantity as the singly
    // presentation's. A 0 in either leaves that part out, which is how the checks below switch
    // them off.
    auto motion = static_cast<std::int32_t>(record.equip_type());
    std::int32_t singly = record.quantity();
    // Other kinds skip this block and always take effect. Inside it the order matters: crossing
    // the cell takes no draw, and the protective item is tried only once the draw has let the trap
    // fire, so an avoided trap does not cost an item.
    if (kind == kAvoidableKind) {
        if (passed_over) {
            triggered = false;
            effect = motion = singly = 0;
            context.cut_back();
            context.add_lines(kPassedOverText, {std::nullopt, &trap});
        } else if (!trap_fires(system.rtrap, battle_config().get_real(kAvoidanceConfig, 0.0),
                               trap_modifier(system, player))) {
            triggered = false;
            effect = motion = singly = 0;
            voice = kAvoidedVoice;
            context.add_lines(kAvoidedText);
        } else if (use_protection(player, context)) {
            triggered = false;
            // A protected trap loses its effect but keeps its motion and singly presentation,
            // unlike an avoided one, which loses all three.
            effect = 0;
            voice = kProtectedVoice;
        }
    }
    const std::uint8_t flags = record.flags71();
    if (effect >= kExitEffect && effect <= kSkillFallEffect && (flags & kSlowFlag) != 0) {
        // The delay is used only behind a singly presentation below; without one, the slow flag
        // changes just the voice.
        delay = kSlowDelay;
        voice = kAvoidedVoice;
    }

    auto chain = motion != 0
                     ? std::make_shared<command_chain_t>(ui, Interface::role_t::command,
                                                         act::play_unit_action(ui, motion, player))
                     : std::make_shared<command_chain_t>(ui, Interface::role_t::command);
    if (voice != 0) {
        if (auto voices = situation_voices(system, voice); !voices.empty())
            chain->push(ui.play_voices(std::move(voices), {}));
    }
    if (singly != 0) {
        // The second container waits until the presentation and its delay
        // are over.
        auto token = std::make_shared<int>(0);
        ui.driver_b().push(ui.wait_watch(token));
        const auto& area = player.area();
        const stratum::rect_t rect{area.x0, area.y0, area.x1, area.y1};
        chain->push(ui.singly(singly, rect, player.id(), rect));
        chain->push(ui.wait_time(delay));
        chain->push(ui.release(std::move(token)));
    }
    // Neither branch asks whether the trap was triggered, so an avoided or crossed trap is removed
    // or revealed as well. Removal wins when both flags are set: flags 0x03 remove the trap
    // without the fade.
    if ((flags & kRemoveFlag) != 0) {
        chain->push(ui.erase_actor(trap.id()));
        // The trap leaves the floor's list at once, while its picture goes when the chain gets
        // there. `trap` is still read by the switch below, so the caller must keep the object
        // alive through this call.
        system.lowers.remove(trap.id());
        system.lowers.bump();
    } else if ((flags & kRevealFlag) != 0) {
        trap.ext = false;
        chain->push(ui.fade_actor(trap.id(), true, false));
    }

    // The result shares the chain rather than copying it, so what the switch pushes afterwards
    // still reaches the caller.
    floor_interaction_t result{false, false, -1, nullptr, chain};
    switch (effect) {
        case kSkillEffect:
            // A negative result means the skill moved the player, and the caller is told to
            // restart.
            result.restart = run_trap_skill(driver, trap, player, context, triggered) < 0;
            break;
        case kSkillFallEffect:
            // The skill's result is not used here: the fall follows whether or not the skill moved
            // the player.
            run_trap_skill(driver, trap, player, context, triggered);
            [[fallthrough]];
        case kFallEffect:
            // The camera lets go of the actor it tracks before the fall.
            chain->push(Interface::actor_command(Interface::command_kind_t::camera_stop, 0));
            chain->sound("sc183");
            chain->push(ui.drop(player.id(), kDropSpeed));
            [[fallthrough]];
        case kExitEffect:
            // Reached by all three ways off the floor. The exit gets the chain itself, so whatever
            // it adds comes after the camera stop, sound and drop of a fall.
            result.follow_up = offer_floor_exit(driver, *chain, trap, &player, context);
            break;
        default:
            break;
    }
    return result;
}

}  // namespace vessik::battle
