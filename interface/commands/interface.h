// The battle's screen interface: two driver containers stepped by the
// battle's scene, the four roles the battle pushes into (set-up, command,
// presentation, follow-up) mapped onto them, and the commands it pushes.
//
// Callbacks run inside the call that starts them; waits and watches are
// sustained commands in the scene's advancer list; actors are added, erased,
// hidden, shown, modified and hugged, their footers, condition icons, auras
// and markers set, and figures preloaded, when their commands start. The
// kinds not drawn yet (captions, indicators, gauges, sounds) are accepted
// with their arguments and finish at their first step without drawing
// anything.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/driver.h"
#include "core/node.h"
#include "dungeon/grid.h"
#include "interface/actions/speak.h"
#include "interface/actors/actor_fader.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/services.h"
#include "interface/hud/hud_values.h"

namespace vessik::Interface {

class actor_t;
class implement_t;
class notice_msgbox_t;
class query_msgbox_t;
class warp_t;
class callback_t;

// A hide request of an actor: held while `watched` lives.
struct hides_t {
    std::weak_ptr<const void> watched;
    fade_mode_t mode = false;     // how the actor fades out
    fade_mode_t setting = false;  // the fader's own pace afterwards
    std::int32_t priority = -1;   // ascending: the front request decides
    double alpha = 0.0;           // held at
};

// The lunge of a step: out from the unit's place to a point, a hold there,
// and back to the centre (or to the home cell, facing its direction).
struct step_args_t {
    stratum::float_point_t centre;  // cell units
    float yaw = 0.0f;               // of the lunge, radians
    bool has_home = false;
    stratum::point_t home;
    std::int32_t home_direction = -1;  // -1: keep the facing
    float heights[2] = {0.0f, 0.0f};   // of the hops out and back (NaN: defaults)
    double times[2] = {0.0, 0.0};      // of the ways out and back
    float distance = 0.0f;             // from the centre along the yaw, cells
    std::shared_ptr<warp_t> warp;      // may be empty
    bool has_target = false;
    stratum::float_point_t target;  // cell units, in place of centre and distance
    double hold = 0.0;              // from the first frame until the return
};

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
    hide_actors,      // ints: fade mode and fader setting as pairs (value, form: 0 a
                      // flag, 1 seconds), priority; seconds: the alpha held; watch:
                      // the token
    show_actors,      // ints: as hide_actors; watch: the token
    swap_actor,       // ints: flag; reals: target x, y; seconds; watch: the swap hold
    modify_actor,     // ints: btActor id, marked flag, marker type (0: the one
                      // made with); reals: scale, alpha
    actor_condition,  // ints: condition marks; reals: effect marks (kind, value pairs)
    change_aura,      // ints: aura kind; reals: the two factors; flag: on
    set_actor_part,   // ints: slot, item number
    fade_actor,       // flag: fade in (show); ints: at once
    footer,           // text: the name
    hp_gauge,         // text: the name; flag: in danger; reals: HP, maximum HP
    current_actor,    // the actor becomes the interface's current actor
    player_image,     // ints: the record id the HUD's player image shows
    keep_alive,       // data: the objects kept alive until it runs
    marker,           // ints: the unit ids marked from now on (the others are not)
    hug_restart,      // ints: the hugger (the held unit), the hugged (its holder)
    end_hug,          // ints: held id; the actor (the hugger) lets go
    // The HUD.
    valet_cockpit,   // ints: record id, level, order number, group; reals: HP, maximum HP
    show_hp,         // reals: shown, maximum, speed
    show_mp,         // ints: MP, maximum; flag
    show_dp,         // ints: DP; flag
    unit_display,    // ints: TP, maximum TP, 0
    mp_gain_mark,    // ints: the pip
    sound,           // text: the sound's name; reals: volume
    reveal_flags,    // ints: the floor's reveal flags
    actor_switch,    // flag: the map-reveal bit; every marker is refreshed
    cockpit_finish,  //
    // Floor contents.
    preload,        // ints: the ids whose resources are prepared
    lift_actor,     // reals: the height in world units
    subside,        // seconds: the speed that scales the fall to the floor
    follow_source,  // watch: the source whose position the actor follows;
                    // finishes at once: no source has a position yet
    pop_any,        // ints: the id popped up; reals: the cell x, y
    pop_any_at,     // ints: the variant; reals: the cell x, y
    log,            // text: the line, shown in both standard log targets; ints: its
                    // log stamp, low word then high word (none: sorts first)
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
    begin_hug,      // actor: the hugger (the held unit); ints: the hugged (the
                    // holder's id); flag: there at once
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

    // The implementation: the actors, the cockpit, the marked set
    // (interface/commands/implement.h).
    implement_t& implement() { return *implement_; }
    // Command chains run by the turn logic.
    driver::container_t& driver_a();
    // Set-up, presentation and follow-up chains.
    driver::container_t& driver_b();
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
    std::shared_ptr<advancer::node_t> wait_drive(std::function<void()> function);

    // Actor movements: sustained commands on the unit's actor, found when
    // they start (none: they finish at once). Durations are seconds.
    // A glide to a cell at constant speed (a negative duration counts as 0).
    driver::node_ptr fly(std::uint32_t unit, stratum::point_t cell, double duration);
    // A glide with the "RUN" motion, its duration by the distance.
    driver::node_ptr run(std::uint32_t unit, stratum::point_t cell, double seconds_per_cell);
    // Straight up from 0 to 60 in 0.155 s / speed.
    driver::node_ptr launch(std::uint32_t unit, double speed);
    // An arc up to `height` and back over `duration`, cut at `fraction` of it.
    driver::node_ptr toss(std::uint32_t unit, float height, double duration, double fraction);
    // A hop backwards to a cell, facing `direction` (0 to 7) at the end.
    driver::node_ptr stepback(std::uint32_t unit, stratum::point_t cell, std::int32_t direction,
                              float hop, double duration);
    // Falls to height 0 under gravity; `speed` scales time.
    driver::node_ptr subside(std::uint32_t unit, double speed);
    // Falls through the floor to -52.5, cut off at the floor below 0.
    driver::node_ptr drop(std::uint32_t unit, double speed);
    // After-images of the actor's figure while `watched` lives, one every
    // 0.025 s, each fading over 0.3 s.
    driver::node_ptr blur(std::uint32_t unit, std::weak_ptr<const void> watched);
    // While `watched` lives the actor's scale follows √height, reaching
    // `peak` at `reference_height`; then it returns to 1.
    driver::node_ptr hiscale(std::uint32_t unit, std::weak_ptr<const void> watched,
                             float reference_height, float peak);
    // To `waypoint` (cell units) in t1, a pause of t2 there, on to `cell`
    // in t3; on the floor.
    driver::node_ptr recipro(std::uint32_t unit, stratum::point_t cell,
                             stratum::float_point_t waypoint, double t1, double t2, double t3);
    // Onto the frame `locater` of the other unit's figure in `duration`,
    // arcing `height` above the line at half-way.
    driver::node_ptr dynamic(std::uint32_t unit, std::uint32_t other_unit,
                             const std::string& locater, float height, double duration);
    // Holds its chain until `watched` is gone (at once without an actor).
    driver::node_ptr unit_wait(std::uint32_t unit, std::weak_ptr<const void> watched);
    // Out to a point, a hold, and back.
    driver::node_ptr step(std::uint32_t unit, const step_args_t& args);
    // To a cell with an optional hop (above 0) or smoke trail, facing
    // `direction` at the end (-1: keep).
    driver::node_ptr move2(std::uint32_t unit, stratum::point_t cell, std::int32_t direction,
                           double duration, bool smoke, float hop);
    // Sets the actor's height (a NaN height changes nothing); a moment
    // command.
    driver::node_ptr set_actor_height(std::uint32_t unit, float height);

    // Chaining: each links `node` behind every chain holding a live node busy
    // with the units (or a pending odd wait) and returns it; without one it
    // starts at once. The pair forms leave a zero id out.
    driver::node_ptr push_after_actor(driver::node_ptr node, std::uint32_t unit);
    driver::node_ptr push_after_actor_secondary(driver::node_ptr node, std::uint32_t unit);
    driver::node_ptr push_after_actors(driver::node_ptr node,
                                       const std::vector<std::uint32_t>& units);
    driver::node_ptr push_after_pair(driver::node_ptr node, std::uint32_t a, std::uint32_t b);
    driver::node_ptr push_after_pair_secondary(driver::node_ptr node, std::uint32_t a,
                                               std::uint32_t b);

    // A watch wait that holds every actor's next command while pending.
    driver::node_ptr odd(std::weak_ptr<const void> watched);
    // Drops its reference to `object` when it runs.
    driver::node_ptr release(std::shared_ptr<const void> object);

    // Actor commands: moment commands that look the unit's actor up when they
    // start and do nothing without one.
    driver::node_ptr actor_callback(std::uint32_t unit, std::function<void(actor_t&)> payload);
    // Builds the attach command and pushes it into driver_a: the actor keeps
    // `object` for as long as it lives. An empty object is not kept.
    virtual driver::node_ptr attach_to_actor(std::uint32_t unit,
                                             std::shared_ptr<const void> object);
    // While the record's watched object lives, the actor's fader holds it
    // at the record's alpha.
    driver::node_ptr make_hides_command(std::uint32_t unit, const hides_t& hides);
    // A show request of the same kind: the actor returns to full alpha.
    driver::node_ptr show_actors(std::uint32_t unit, std::weak_ptr<const void> watched,
                                 fade_mode_t mode, fade_mode_t setting, std::int32_t priority);
    // To the cell's world point at the actor's height; the cell becomes the
    // actor's. A none coordinate moves nothing.
    driver::node_ptr place_actor(std::uint32_t unit, stratum::point_t cell);
    driver::node_ptr place_actor_high(std::uint32_t unit, stratum::point_t cell, float height);
    // To a fractional cell (cell units) at `height` (NaN: 0); the cell
    // becomes the coordinates rounded half to even.
    driver::node_ptr place_actor_between(std::uint32_t unit, float x, float y, float height);
    // Turns the actor to direction 0..7 (any other keeps the facing); with
    // `tilt` it leans one degree by the screen quadrant it stands in.
    driver::node_ptr orient_actor(std::uint32_t unit, std::int32_t direction, bool tilt,
                                  bool refresh);
    // Over `seconds` (> 0), else at once.
    driver::node_ptr scale_actor(std::uint32_t unit, float scale, double seconds);
    driver::node_ptr alpha_actor(std::uint32_t unit, double to, double total, double fade_in,
                                 double fade_out);
    // The actor shown by another btActor record, scale and alpha; its
    // marker takes type `kind` (0: the one it was made with).
    driver::node_ptr modify_actor(std::uint32_t unit, std::int32_t record_id, float scale,
                                  float alpha, std::int32_t kind = 0);
    // Switches the actor's aura of `spec.kind` on (with its two factors)
    // or off.
    driver::node_ptr change_aura(std::uint32_t unit, const aura_spec_t& spec, bool on);
    // Eight smoke puffs of `size` around the actor's feet and the sound
    // "sc113".
    driver::node_ptr smoke_actor(std::uint32_t unit, std::int32_t size);
    // Motions. The figure holds motion `motion` of the motion table while
    // `token` lives (`fresh`: a request of its own even when one alike
    // lives); then the actor keeps `object` as its only motion handle.
    driver::node_ptr dead_actor(std::uint32_t unit, std::uint32_t motion,
                                std::weak_ptr<const void> token, std::shared_ptr<const void> object,
                                bool fresh);
    // Plays the named motion (an empty name plays nothing); then the actor
    // keeps `object` as its only motion handle.
    driver::node_ptr play_actor_motion(std::uint32_t unit, std::string name, std::int32_t mode,
                                       bool forward, double start,
                                       std::shared_ptr<const void> object);
    // The same with the name and mode of the motion table's `motion`.
    driver::node_ptr play_actor_motion_id(std::uint32_t unit, std::uint32_t motion, double start,
                                          std::shared_ptr<const void> object);
    // A played motion that has reached its last step gives way to the idle
    // motions.
    driver::node_ptr reset_actor_motion(std::uint32_t unit);
    // Markers. While `token` lives the actor's marker is hidden.
    driver::node_ptr hide_marker(std::uint32_t unit, std::weak_ptr<const void> token);
    // While `token` lives the actor is watched (and off the radar).
    driver::node_ptr watch_actor(std::uint32_t unit, std::weak_ptr<const void> token);
    // The actor's fade effect: hides (when it can hide) or shows it, over
    // half a second or at once.
    driver::node_ptr fade_actor(std::uint32_t unit, bool show, bool at_once);
    // The hugger clings to the hugged actor (nothing when it is gone).
    driver::node_ptr begin_hug(std::uint32_t hugger, std::uint32_t hugged, bool at_once);
    driver::node_ptr join_hug(std::uint32_t hugger, std::uint32_t hugged);
    // Lets go of the actor's hug.
    driver::node_ptr end_hug(std::uint32_t hugger);
    // Shows accessory `slot` of the figure from the resource of btActor
    // record `record_id` (nothing when the table lacks it).
    driver::node_ptr show_accessory(std::uint32_t unit, std::int32_t slot, std::int32_t record_id);
    // A factor on the figure falls from 1 to 0 over 0.5 s of scene time (at
    // the first advance when frozen); then the actor is erased.
    driver::node_ptr dead(std::uint32_t unit, bool freeze);
    // Interface commands.
    driver::node_ptr erase_actor(std::uint32_t unit);
    // Marks exactly the actors of `units` and refreshes every marker.
    driver::node_ptr marker(std::set<std::uint32_t> units);
    // Resets the markers of the actors of `units`: settled ones unsettle.
    driver::node_ptr reset_marker(std::set<std::uint32_t> units);
    // Refreshes every marker and applies the lowest highlight bit to the
    // floor's map (`flag`: reveal it even when the bit is clear).
    driver::node_ptr update_markers(bool flag);
    // While blind, marked markers ignore what hides them.
    driver::node_ptr marker_blind(bool blind);
    // While `token` lives, the HP of the footers of kinds 12 and 13 stands
    // still.
    driver::node_ptr hold_footers(std::weak_ptr<const void> token);
    // Kinds 1 and 3 to 14 play at once, as one choice; the others go to the
    // voice scheduler.
    driver::node_ptr play_voices(std::vector<voice_request_t> voices,
                                 voice_follow_ups_t follow_ups);
    driver::node_ptr play_voice(std::int32_t speaker, std::int32_t kind,
                                voice_follow_ups_t follow_ups);
    // Whether the unit's actor exists and its fader's front live request
    // holds it; runs at once.
    bool is_actor_hidden(std::uint32_t unit);

    // The warp of a unit's actor: moved to the record's target cell while
    // `token` lives (and while a movement step holds the warp), back to the
    // source afterwards when the record says so. An empty record gives a
    // node that does nothing.
    driver::node_ptr warp(std::uint32_t unit, const std::shared_ptr<warp_t>& record,
                          const std::shared_ptr<const void>& token);

    // The length in seconds of the unit's actor's named motion; 0.0 when the
    // actor, its figure or the motion is missing.
    virtual double motion_length(std::uint32_t unit, const std::string& motion) const;
    // The same for a code of the actor motion table.
    double motion_length(std::uint32_t unit, std::uint32_t motion_code) const;
    // The actor's width and height (plus `extra`) in world units; (0, 0)
    // without an actor.
    std::pair<float, float> actor_extent(std::uint32_t unit, float extra) const;

    // The marks a floor starts with: the marked set empties, exactly the
    // actors of `units` are marked, and every marker is refreshed.
    void replace_marks(const std::set<std::uint32_t>& units, bool& flag);
    // The singly presentation of btSingly record `id` on one target unit,
    // its effect sized and lifted by the body the interface knows of the
    // unit (interface/aura/singly_presentation.h); a moment command.
    std::shared_ptr<callback_t> singly(std::int32_t id, const stratum::rect_t& source,
                                       std::uint32_t unit, const stratum::rect_t& target);

    // Whether the unit's actor exists and its figure holds a live colour
    // request whose flag is set (the actor is halted).
    virtual bool actor_shape_check(std::uint32_t actor) const;

    // The boxes over the battle, owned by the scene core (empty pointers when
    // the battle handed no core): interface/boxes/message_boxes.h.
    std::weak_ptr<notice_msgbox_t> notice_msgbox(const std::optional<std::string>& text,
                                                 std::function<void()> on_close, float x_offset);
    std::weak_ptr<query_msgbox_t> query_msgbox(const std::string& question,
                                               const std::optional<std::string>& yes_text,
                                               std::function<void(bool)> on_close,
                                               bool default_yes);
    std::weak_ptr<query_msgbox_t> query_msgbox_default_yes(const std::string& question,
                                                           std::function<void(bool)> on_close,
                                                           bool default_yes);

    // The HUD values, handed to the cockpit by the HUD set-up.
    virtual void fill_cockpit(const hud_values_t& values);
    const hud_values_t& hud_values() const;

protected:
    driver::node_ptr make_node(command_t command);

private:
    std::shared_ptr<implement_t> implement_;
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
