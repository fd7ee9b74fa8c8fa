// The battle's interface handle: the builders of the command nodes, the
// push entry the battle records through with its kind rows, and the marker
// record.
#include "interface/commands/interface.h"

#include <utility>
#include <vector>

#include "core/node.h"
#include "interface/actions/swap.h"
#include "interface/actors/actor.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/hud_kind_nodes.h"
#include "interface/commands/implement.h"
#include "interface/commands/kind_rows.h"
#include "interface/commands/log_command.h"
#include "interface/commands/scene_commands.h"
#include "interface/commands/scene_kind_nodes.h"
#include "interface/commands/waits.h"
#include "interface/hud/cockpit.h"

namespace vessik::Interface {
namespace {

// A command shown by the presentation, which this interface does not draw:
// it keeps what it was given until it finishes at its first step.
class accepted_node_t final : public driver::dummy_t {
public:
    // Taking the whole command by move means the shared pointers inside it, such as `cell` and
    // `data`, stay owned for as long as the node lives. `watch` is weak and keeps nothing alive.
    explicit accepted_node_t(command_t command) : command_(std::move(command)) {}

private:
    command_t command_;
};

// A fade mode recorded as the pair (value, form) at `at`: form 0 a flag, 1 a
// duration in seconds, any other neither.
fade_mode_t option_pair(const std::vector<std::int32_t>& ints, std::size_t at) {
    // Both `at` and `at + 1` are indexed without a size check, so the caller must know that the
    // pair is there. The pair (3, 1) gives 3.0 seconds, (1, 0) gives the flag true, and (3, 2)
    // gives the empty mode.
    switch (ints[at + 1]) {
        case 0:
            return ints[at] != 0;
        case 1:
            // The cast to double is what makes the mode a duration; the flag form above yields a
            // bool instead.
            return static_cast<double>(ints[at]);
        default:
            return std::monostate{};
    }
}

// Returns a reference to the pointer itself, so that set_interface_factory can exchange it in
// place. The static local starts as null on first use, which make_interface takes to mean the real
// interface.
factory_i*& current_factory() {
    static factory_i* factory = nullptr;
    return factory;
}

}  // namespace

command_t wait_command(double seconds) {
    command_t command;
    command.kind = command_kind_t::wait;
    command.seconds = seconds;
    return command;
}

command_t callback_command(std::function<void()> callback) {
    command_t command;
    command.kind = command_kind_t::callback;
    command.callback = std::move(callback);
    return command;
}

// The command shares ownership of `cell` until the node made from it lets go. The switch in
// make_node has no case of its own for this kind, so the command travels through its default
// branch.
command_t caption_command(std::string text, std::shared_ptr<int> cell) {
    command_t command;
    command.kind = command_kind_t::caption;
    command.text = std::move(text);
    command.cell = std::move(cell);
    return command;
}

// `kind` is not checked here; it has to be one whose case in make_node reads `flag`.
command_t indicator_command(command_kind_t kind, bool on) {
    command_t command;
    command.kind = kind;
    command.flag = on;
    return command;
}

// The defaults of command_t already describe this command, since its kind starts as `nothing`.
command_t nothing_command() {
    return {};
}

command_t actor_command(command_kind_t kind, std::uint32_t actor) {
    command_t command;
    command.kind = kind;
    command.actor = actor;
    return command;
}

// The watch is weak on purpose: a command that owned the object would keep it from expiring, and
// the wait could not end.
command_t wait_watch_command(std::weak_ptr<const void> watched) {
    command_t command;
    command.kind = command_kind_t::wait_watch;
    command.watch = std::move(watched);
    return command;
}

interface_t::interface_t(const services_t& services)
    : implement_(std::make_shared<implement_t>(services)) {}

interface_t::~interface_t() = default;

driver::container_t& interface_t::driver_a() {
    return implement_->driver_a();
}

driver::container_t& interface_t::driver_b() {
    return implement_->driver_b();
}

std::shared_ptr<advancer::node_t> interface_t::wait_drive(std::function<void()> function) {
    return implement_->wait_drive(std::move(function));
}

// The whole record goes to the cockpit first, then its values are spread out for the HUD set-up.
// The two braced groups must keep the same order (HP, MP, TP), since only position ties a current
// value to its maximum.
void interface_t::fill_cockpit(const hud_values_t& values) {
    implement_->cockpit().set_hud_values(values);
    implement_->cockpit().setup_hud(
        values.record_id, values.level, {values.hp, values.mp, values.tp},
        {values.max_hp, values.max_mp, values.max_tp}, values.floor, values.record_id_again);
}

const hud_values_t& interface_t::hud_values() const {
    return implement_->cockpit().hud_values();
}

// The local shared pointer keeps the actor alive during the check. A unit without an actor counts
// as not halted.
bool interface_t::actor_shape_check(std::uint32_t actor) const {
    const std::shared_ptr<actor_t> found = implement_->actors().find_actor(actor);
    return found && found->halted();
}

// Only the command role is tested, so a role added later would land in driver_b unless it is
// handled here.
driver::container_t& interface_t::container(role_t role) {
    return role == role_t::command ? driver_a() : driver_b();
}

// Turns a recorded command into a node without pushing or running it. The command is taken by
// value so that a case can move its fields into the node. Payloads capture references into the
// implementation, which must therefore outlive the nodes, and they copy the command's values now,
// so a node shows what was recorded rather than the state when it starts.
driver::node_ptr interface_t::make_node(command_t command) {
    // A command without the arguments its kind reads does nothing.
    if (!has_arguments(command)) return callback({});
    // The cases index `ints` and `reals` directly and rely on the argument check above. A new case
    // that reads them needs its arguments covered by that check too.
    switch (command.kind) {
        case command_kind_t::wait:
            return wait_time(command.seconds);
        case command_kind_t::callback:
            return callback(std::move(command.callback));
        case command_kind_t::wait_watch:
            return wait_watch(std::move(command.watch));
        case command_kind_t::nothing:
            return std::make_shared<driver::dummy_t>();
        case command_kind_t::stw:
            // The scene halts while the presentation holds the owner.
            return halt(*this, std::move(command.present));
        case command_kind_t::keep_alive:
            // The one reference to the recorded list holds its objects.
            return release_all(*this, {std::move(command.data)});
        case command_kind_t::add_actor:
            // The pointer cast has no run-time check, so `data` must really point to a
            // unit_actor_init_t. The cast pointer shares ownership, which keeps the record alive
            // until the callback has used it.
            return callback([&actors = implement_->actors(),
                             init = std::static_pointer_cast<const unit_actor_init_t>(
                                 std::move(command.data))] { actors.add_actor(init); });
        case command_kind_t::erase_actor:
            // What the command was handed lives until the erase has run.
            return callback([&implement = *implement_, unit = command.actor,
                             attachments = std::move(command.data)]() mutable {
                implement.erase_actor(unit);
                // Resetting here drops this reference right after the erase instead of when the
                // node is destroyed. The lambda is `mutable` because the reset changes its own
                // capture.
                attachments.reset();
            });
        case command_kind_t::hide_actors:
            // `ints` holds two pairs and then the priority: {1, 1, 0, 0, 5} fades out over 1
            // second, leaves the fader setting false and has priority 5. `seconds` carries the
            // alpha here, not a time.
            return make_hides_command(command.actor, {.watched = std::move(command.watch),
                                                      .mode = option_pair(command.ints, 0),
                                                      .setting = option_pair(command.ints, 2),
                                                      .priority = command.ints[4],
                                                      .alpha = command.seconds});
        case command_kind_t::show_actors:
            return show_actors(command.actor, std::move(command.watch),
                               option_pair(command.ints, 0), option_pair(command.ints, 2),
                               command.ints[4]);
        case command_kind_t::modify_actor:
            return modify_actor(command.actor, command.ints[0],
                                static_cast<float>(command.reals[0]),
                                static_cast<float>(command.reals[1]), command.ints[2]);
        case command_kind_t::change_aura:
            // The explicit casts are required, because brace initialisation does not allow a
            // double to narrow to float.
            return change_aura(command.actor,
                               {command.ints[0], static_cast<float>(command.reals[0]),
                                static_cast<float>(command.reals[1])},
                               command.flag);
        case command_kind_t::marker:
            // Building a set drops duplicates, so {7, 3, 7} marks units 3 and 7. An empty list is
            // meaningful: it leaves no actor marked.
            return marker({command.ints.begin(), command.ints.end()});
        case command_kind_t::actor_switch:
            return update_markers(command.flag);
        case command_kind_t::fade_actor:
            return fade_actor(command.actor, command.flag, command.ints[0] != 0);
        case command_kind_t::footer:
            return actor_callback(command.actor, [text = std::move(command.text)](actor_t& actor) {
                actor.set_footer_text(text);
            });
        case command_kind_t::hp_gauge:
            // The in-danger flag picks the gauge's alarm set.
            return actor_callback(command.actor,
                                  [text = std::move(command.text), mode = command.flag ? 1 : 0,
                                   hp = command.reals[0], max = command.reals[1]](actor_t& actor) {
                                      // The name decides the call: without one, only the gauge
                                      // values are passed to the actor and no text is sent.
                                      if (text.empty())
                                          actor.set_footer_hp(mode, hp, max);
                                      else
                                          actor.set_footer_text_hp(text, mode, hp, max);
                                  });
        case command_kind_t::actor_condition: {
            // The reals come in triples: an effect mark's kind and its two
            // factors, the specs of the auras it asks for.
            std::vector<aura_spec_t> specs;
            // Testing `k + 2` against the size skips an incomplete last triple: seven reals give
            // specs at k = 0 and 3, and the seventh is ignored. Subtracting from the unsigned size
            // instead would wrap around for an empty list.
            for (std::size_t k = 0; k + 2 < command.reals.size(); k += 3)
                specs.push_back({static_cast<std::int32_t>(command.reals[k]),
                                 static_cast<float>(command.reals[k + 1]),
                                 static_cast<float>(command.reals[k + 2])});
            return actor_callback(command.actor,
                                  [ids = std::move(command.ints), specs = std::move(specs)](
                                      actor_t& actor) { actor.set_conditions(ids, specs); });
        }
        case command_kind_t::set_actor_part:
            return show_accessory(command.actor, command.ints[0], command.ints[1]);
        case command_kind_t::begin_hug:
            return begin_hug(command.actor, static_cast<std::uint32_t>(command.ints[0]),
                             command.flag);
        case command_kind_t::end_hug:
            return end_hug(command.actor);
        case command_kind_t::hug_restart:
            // Both units come from `ints`, the hugger first and the hugged second; `actor` is not
            // read for this kind, unlike for begin_hug.
            return join_hug(static_cast<std::uint32_t>(command.ints[0]),
                            static_cast<std::uint32_t>(command.ints[1]));
        case command_kind_t::swap_actor:
            // The swing runs in the command container, whatever chain
            // reached it.
            return callback([&implement = *implement_, unit = command.actor,
                             fade_in = command.ints[0] != 0,
                             point = stratum::float_point_t{static_cast<float>(command.reals[0]),
                                                            static_cast<float>(command.reals[1])},
                             waited = command.watch, seconds = command.seconds] {
                // The swing is a node of its own in driver_a, so whatever follows the callback in
                // its chain waits for the push, not for the swing to end.
                implement.driver_a().push(
                    std::make_shared<swap_t>(implement, unit, fade_in, point, waited, seconds));
            });
        case command_kind_t::lift_actor:
            return set_actor_height(command.actor, static_cast<float>(command.reals[0]));
        case command_kind_t::subside:
            // `seconds` is passed as the speed that scales time, not as a duration.
            return subside(command.actor, command.seconds);
        case command_kind_t::log: {
            // A line without a stamp sorts before the stamped ones, in the
            // order the lines were pushed.
            const std::uint64_t stamp = log_stamp(command);
            return callback(
                [&cockpit = implement_->cockpit(), stamp, text = std::move(command.text)] {
                    cockpit.add_log_line(stamp, basic_string_t<char>(text.c_str(), -1), {});
                });
        }
        case command_kind_t::preload:
            return callback([&preloaded = implement_->preloaded(), ids = std::move(command.ints)] {
                preloaded.preload_list(ids);
            });
        // The floor-highlight word, read by the markers, the footers and the
        // open map at their next refresh.
        case command_kind_t::reveal_flags:
            return callback([&implement = *implement_, flags = command.ints[0]] {
                // This only stores the word and refreshes nothing. The cast keeps the bit pattern,
                // so a recorded -1 sets all 32 bits.
                implement.highlight = static_cast<std::uint32_t>(flags);
            });
        // The screen effects of the cockpit.
        case command_kind_t::alert:
            return callback(
                [&cockpit = implement_->cockpit(), on = command.flag] { cockpit.show_alert(on); });
        case command_kind_t::anacoustic:
            return callback([&cockpit = implement_->cockpit(), on = command.flag] {
                cockpit.show_silence(on);
            });
        case command_kind_t::miasma:
            return callback([&cockpit = implement_->cockpit(),
                             index = static_cast<std::uint32_t>(command.ints[0]),
                             immediate = command.flag] { cockpit.set_miasma(index, immediate); });
        case command_kind_t::loss:
            // Both switches come from `ints`, any nonzero value counting as true; `flag` is not
            // used for this kind.
            return callback(
                [&cockpit = implement_->cockpit(), on = command.ints[0] != 0,
                 immediate = command.ints[1] != 0] { cockpit.set_loss(on, immediate); });
        case command_kind_t::darkness:
            // The floor's own darkness is request 1.
            return callback(
                [&cockpit = implement_->cockpit(), level = static_cast<float>(command.reals[0])] {
                    cockpit.set_darkness(1, level);
                });
        default:
            // The HUD kinds are tried first, then the scene kinds, and a null result means the
            // kind was not theirs. The command is moved only in the last line, because each
            // earlier attempt needs it whole.
            if (driver::node_ptr node = make_hud_kind_node(*this, command)) return node;
            if (driver::node_ptr node = make_scene_kind_node(*this, command)) return node;
            return std::make_shared<accepted_node_t>(std::move(command));
    }
}

// An explicit `after` wins over the role: the node is then linked to that node and no container is
// consulted. Otherwise a presentation command waits for all current tails of driver_b, which
// include set-up and follow-up chains because they share that container. The other roles use the
// container's plain push.
driver::node_ptr interface_t::push(role_t role, command_t command, const driver::node_ptr& after) {
    driver::node_ptr node = make_node(std::move(command));
    if (after) return after->push(node);
    if (role == role_t::presentation) return container(role).push_after_all(node);
    return container(role).push(node);
}

driver::node_ptr interface_t::push_after_both(role_t role, command_t command,
                                              const driver::node_ptr& first,
                                              const driver::node_ptr& second) {
    const driver::node_t* a = first.get();
    const driver::node_t* b = second.get();
    // Nodes are matched by address, and the raw pointers neither own nor dereference them. A null
    // `first` or `second` matches nothing, and passing the same node twice acts like passing it
    // once.
    return container(role).push_after_if(
        make_node(std::move(command)),
        [a, b](const driver::node_t& node) { return &node == a || &node == b; });
}

// An empty payload has to be accepted, since make_node uses one for commands that lack their
// arguments.
driver::node_ptr interface_t::callback(std::function<void()> payload) {
    return std::make_shared<callback_t>(*implement_, std::move(payload));
}

driver::node_ptr interface_t::wait_time(double seconds) {
    return std::make_shared<wait_time_t>(*implement_, seconds, /*wide=*/true);
}

driver::node_ptr interface_t::wait_watch(std::weak_ptr<const void> watched) {
    return std::make_shared<wait_watch_t>(*implement_, std::move(watched));
}

driver::node_ptr interface_t::waits_watch(std::vector<std::weak_ptr<const void>> watched) {
    return std::make_shared<waits_watch_t>(*implement_, std::move(watched));
}

driver::node_ptr interface_t::wait_adv() {
    return std::make_shared<wait_adv_t>(*implement_);
}

// An installed factory takes over completely: its result is returned as it is, and no interface is
// built here.
std::shared_ptr<interface_t> make_interface(const services_t& services) {
    if (factory_i* factory = current_factory()) return factory->make(services);
    return std::make_shared<interface_t>(services);
}

// The pointer is not owned, so the factory must stay alive until it is replaced. Passing the
// returned pointer back in restores the earlier state, which lets replacements nest.
factory_i* set_interface_factory(factory_i* factory) {
    return std::exchange(current_factory(), factory);
}

}  // namespace vessik::Interface
