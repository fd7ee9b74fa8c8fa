// The battle's screen interface: two driver containers stepped by the
// battle's scene, the four roles the battle pushes into (set-up, command,
// presentation, follow-up) mapped onto them, and the commands it pushes.
//
// Callbacks run inside the call that starts them; waits and watches are
// sustained commands in the scene's advancer list; actors are added and
// erased, and figures preloaded, when their commands start. The kinds not
// drawn yet (captions, indicators, the actors' views, gauges, sounds,
// markers) are accepted with their arguments and finish at their first step
// without drawing anything.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/driver.h"
#include "core/node.h"
#include "interface/commands/implement.h"

class doc_writer;
class doc_node_t;

namespace vessik::Interface {

// Where a command goes.
enum class role_t : std::uint8_t { setup, command, presentation, follow_up };

// The kinds of commands the battle pushes.
enum class command_kind_t : std::uint8_t {
    wait,        // seconds
    callback,    // runs `callback` when reached
    caption,     // text: the caption shown while `cell` is held
    alert,       // the alert indicator, flag
    anacoustic,  // the anacoustic indicator, flag
    nothing,     // finishes at once
    wait_watch,  // finishes once `watch` has expired
    // Actors; `actor` is the object id the actor shows.
    add_actor,        // data: the actor-creation record (unit_actor_init_t)
    erase_actor,      // data: what the actor kept alive, held until the erase has run
    hide_actors,      // ints: option pairs {a, b, c, d}, value; seconds; watch: binding
    show_actors,      // ints: option pairs {a, b, c, d}, value; watch: binding
    swap_actor,       // ints: flag; reals: target x, y; seconds; watch: the swap hold
    modify_actor,     // ints: model id, 0, 0; reals: second scale, first scale
    actor_condition,  // ints: condition marks; reals: effect marks (kind, value pairs)
    change_aura,      // ints: aura kind; reals: the two factors
    set_actor_part,   // ints: slot, item number
    fade_actor,       // flag: fade in; ints: 1
    footer,           // text: the name
    hp_gauge,         // text: the name; flag: in danger; reals: HP, maximum HP
    current_actor,    // the actor becomes the interface's current actor
    player_image,     // ints: the record id the HUD's player image shows
    keep_alive,       // data: the objects kept alive until it runs
    marker,           // ints: the unit ids whose markers changed
    hug_restart,      // ints: held id, holder id
    end_hug,          // ints: held id
    // The HUD.
    valet_cockpit,   // ints: record id, level, order number, group; reals: HP, maximum HP
    show_hp,         // reals: shown, maximum, speed
    show_mp,         // ints: MP, maximum; flag
    show_dp,         // ints: DP; flag
    unit_display,    // ints: TP, maximum TP, 0
    mp_gain_mark,    // ints: the pip
    sound,           // text: the sound's name; reals: volume
    reveal_flags,    // ints: the floor's reveal flags
    actor_switch,    // flag: the map-reveal bit
    cockpit_finish,  //
    // Floor contents.
    preload,        // ints: the ids whose resources are prepared
    lift_actor,     // reals: the height in world units
    subside,        // seconds: the fall to the floor
    follow_source,  // watch: the source whose position the actor follows
    pop_any,        // ints: the id popped up; reals: the cell x, y
    pop_any_at,     // ints: the variant; reals: the cell x, y
    log,            // text: the line, shown in both standard log targets; ints: the
                    // style pair, when given
    // The battle camera.
    camera_stop,    //
    look_at,        // reals: target x, y, z; actor: the unit id or 0; seconds
    lens,           // reals: field of view, second lens value; seconds
    field_of_view,  // reals: field of view; seconds
    view,           // reals: yaw, pitch, distance; seconds (short)
    view_motion,    // reals: yaw, pitch, distance; seconds (long)
    focus_effect,   // data: the 26-word parameter record; watch: the look token; reals
    // Miasma.
    miasma,  // ints: the miasma level; flag: shown by a restore
    // The restore of a saved battle.
    tracked_actor,  // the actor becomes the one the interface tracks
    begin_hug,      // actor: the held unit; ints: the holder's id
    loss,           // ints: 1, 1 (shown, at once)
    darkness,       // reals: the darkness; flag: at once
    stw,            // present: receives the stw presentation's handle
};

struct command_t {
    command_kind_t kind = command_kind_t::nothing;
    double seconds = 0.0;
    bool flag = false;
    std::string text;
    std::shared_ptr<int> cell;
    std::function<void()> callback;
    std::uint32_t actor = 0;
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
    std::shared_ptr<const void> data;
    std::weak_ptr<const void> watch;
    // Handed the handle of the presentation the command creates.
    std::function<void(std::shared_ptr<const void>)> present;
};

// The values the HUD set-up hands the cockpit directly: the record id, the
// party level, HP, MP, TP and DP shown, their maxima, the floor number, and
// the record id again.
struct hud_values_t {
    std::int32_t record_id = 0;
    std::int32_t level = 0;
    double hp = 0.0;
    std::int32_t mp = 0;
    std::int32_t tp = 0;
    std::int32_t dp = 0;
    double max_hp = 0.0;
    std::int32_t max_mp = 0;
    std::int32_t max_tp = 0;
    std::int32_t max_dp = 0;
    std::int32_t floor = 0;
    std::int32_t record_id_again = 0;
    bool operator==(const hud_values_t&) const = default;
};

// The commands, made whole (every field set).
command_t wait_command(double seconds);
command_t callback_command(std::function<void()> callback);
command_t caption_command(std::string text, std::shared_ptr<int> cell);
// The alert or anacoustic indicator.
command_t indicator_command(command_kind_t kind, bool on);
command_t nothing_command();
// A command of `kind` for an actor, its other fields left for the caller.
command_t actor_command(command_kind_t kind, std::uint32_t actor);
// A wait that finishes once `watched` has expired.
command_t wait_watch_command(std::weak_ptr<const void> watched);

class interface_t {
public:
    explicit interface_t(const services_t& services);
    virtual ~interface_t();
    interface_t(const interface_t&) = delete;
    interface_t& operator=(const interface_t&) = delete;

    implement_t& implement() { return *implement_; }
    // Command chains run by the turn logic.
    driver::container_t& driver_a() { return implement_->driver_a(); }
    // Set-up, presentation and follow-up chains.
    driver::container_t& driver_b() { return implement_->driver_b(); }
    // The container that serves a role: command -> driver_a, the others
    // driver_b.
    driver::container_t& container(role_t role);

    // Makes the command's node and pushes it: after `after` when given,
    // else into the role's container (the presentation role links after
    // every current tail). Returns the node.
    virtual driver::node_ptr push(role_t role, command_t command,
                                  const driver::node_ptr& after = nullptr);

    // Pushes the command into the role's container so that it starts once
    // every chain through `first` and every chain through `second` ended.
    virtual driver::node_ptr push_after_both(role_t role, command_t command,
                                             const driver::node_ptr& first,
                                             const driver::node_ptr& second);

    // Builders: each makes its node and runs nothing; the caller pushes it.
    driver::node_ptr callback(std::function<void()> payload);
    // Counts while the game advances, a menu on top or not.
    driver::node_ptr wait_time(double seconds);
    driver::node_ptr wait_watch(std::weak_ptr<const void> watched);
    driver::node_ptr waits_watch(std::vector<std::weak_ptr<const void>> watched);
    // Holds until the battle's scenario events have played.
    driver::node_ptr wait_adv();
    // Runs `function` in the first pass that finds driver_a empty.
    std::shared_ptr<advancer::node_t> wait_drive(std::function<void()> function) {
        return implement_->wait_drive(std::move(function));
    }

    // The time of an actor's motion (the length of "DEAD"); 0.0 when the
    // actor or the motion is unknown. Motion lengths are not read from the
    // figures yet, so every motion answers 0.0.
    virtual double actor_extent(std::uint32_t /*actor*/, const std::string& /*motion*/) const {
        return 0.0;
    }

    // Whether the actor exists and is busy with a sustained action. No
    // sustained actor action exists yet, so none is ever busy.
    virtual bool actor_shape_check(std::uint32_t /*actor*/) const { return false; }

    // What an actor keeps alive: an object's attachment, handed over when
    // the object falls. They are held by actor id until an erase command
    // for that actor is pushed, whose node then holds them until it has
    // run. Empty objects are ignored.
    void attach_to_actor(std::uint32_t actor, std::shared_ptr<const void> object);
    std::size_t attached_count(std::uint32_t actor) const;

    // The radar value the floor opening hands over.
    void radar(std::int32_t value) { radar_ = value; }
    std::int32_t radar_value() const { return radar_; }

    // The HUD values, filled directly by the HUD set-up.
    virtual void fill_cockpit(const hud_values_t& values) { hud_values_ = values; }
    const hud_values_t& hud_values() const { return hud_values_; }

    // The units that carry a marker: those a marker command named.
    const std::set<std::uint32_t>& marked_units() const { return marked_; }
    // The marker record of a battle save: the key "marker" and the bytes of
    // a document whose root array holds the marked ids in ascending order,
    // encoded again only after the set changed.
    void write_marker(doc_writer& object_scope);
    // Takes the saved bytes under "marker" as the interface's own and
    // answers the ids they hold; empty when the key is absent or unreadable.
    std::set<std::uint32_t> read_marker(const doc_node_t& record);
    // Replaces the marked set (the restore's translated ids), so that the
    // next save writes the ids the units carry now.
    void set_marked_units(std::set<std::uint32_t> ids) {
        marked_ = std::move(ids);
        marker_stale_ = true;
    }

protected:
    driver::node_ptr make_node(command_t command);
    // An erase command takes its actor's attachments into its data.
    void hand_over_attachments(command_t& command);

private:
    std::shared_ptr<implement_t> implement_;
    std::int32_t radar_ = 0;
    hud_values_t hud_values_;
    std::map<std::uint32_t, std::vector<std::shared_ptr<const void>>> attached_;
    std::set<std::uint32_t> marked_;
    std::vector<std::uint8_t> marker_bytes_;
    bool marker_stale_ = true;
};

// Makes the battle's interface from the services the battle hands over.
// The battle's tests set a recording factory and put the old one back.
class factory_i {
public:
    virtual ~factory_i() = default;
    virtual std::shared_ptr<interface_t> make(const services_t& services) = 0;
};
std::shared_ptr<interface_t> make_interface(const services_t& services);
// Returns the factory it replaces; null restores the real one.
factory_i* set_interface_factory(factory_i* factory);

}  // namespace vessik::Interface
