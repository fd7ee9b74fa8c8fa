// The HUD cockpit: the holder of what the interface shows over the battle
// scene that is not an actor. The implement makes exactly one when it is
// made and owns it; the interface's commands reach it through the
// implement. The cockpit neither draws nor advances: it keeps the objects
// that do, and the values the HUD set-up hands it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/basic_string.h"
#include "interface/actors/model_lighting.h"
#include "interface/hud/hud_values.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

class implement_t;
class radar_t;
class dynamic_log_t;
class stable_log_t;
class pc_drawer_t;
class vl_drawer_t;
class dp_drawer_t;
class mp_drawer_t;
class tp_drawer_t;
class floor_drawer_t;
class caption_drawer_t;
struct valet_relocater_t;
class loss_t;
class miasma_t;
class override_image_t;
class dark_t;
class scope_t;

// The HP, MP and TP the party panels start a floor with, or their maxima.
struct party_values_t {
    double hp = 0.0;
    std::int32_t mp = 0;
    std::int32_t tp = 0;
};

// Where a valet's panel goes in the stack: its slot (-1: none, sorted last)
// and whether the slot is pinned (pinned panels come after the others).
struct valet_order_t {
    std::int32_t slot = -1;
    bool pinned = false;
};

class cockpit_t : public std::enable_shared_from_this<cockpit_t> {
public:
    explicit cockpit_t(implement_t& implement) : implement_(implement) {}
    cockpit_t(const cockpit_t&) = delete;
    cockpit_t& operator=(const cockpit_t&) = delete;

    implement_t& implement() const { return implement_; }

    const hud_values_t& hud_values() const { return hud_values_; }
    void set_hud_values(const hud_values_t& values) { hud_values_ = values; }

    // Makes the radar on first use (joining the scene core's advance and
    // draw lists) and sets its mode; 0 means 2 (interface/hud/radar.h).
    void radar(int mode);
    // The radar, or null before the first radar() call.
    radar_t* radar_object() const { return radar_.get(); }
    // The radar's mode; 1 while there is none.
    int radar_mode() const;

    // The message log and its history (interface/message/). Adds the text,
    // trimmed, to the history and to the scrolling log (made when there is
    // none); an empty text is shown only for a live watched object.
    void add_log_line(std::uint64_t stamp, const basic_string_t<char>& text,
                      std::weak_ptr<const void> watched);
    // The live narrow-layout token or a new one; narrows the live log.
    std::shared_ptr<int> narrow_log_token();
    struct history_entry_t {
        std::uint64_t stamp = 0;
        basic_string_t<char> text;
    };
    // The history by stamp read unsigned; equal stamps in push order.
    const std::vector<history_entry_t>& sorted_history();
    // One line an entry: "<stamp>: <text without markup>\r\n".
    void write_log_history(std::ostream& out);
    // Opens the history view over the scene core (interface/message/
    // stable_log.h): the cursor on the first entry when `initial_row` > 0,
    // else on the newest. Empty, and nothing opens, while the history is
    // empty or there is no scene core. `on_close` runs when the view closes.
    std::weak_ptr<stable_log_t> show_log_history(std::int32_t initial_row,
                                                 std::function<void()> on_close);
    // The scrolling log, or null while none shows.
    std::shared_ptr<dynamic_log_t> dynamic_log() const { return dynamic_log_.lock(); }

    // The party panels of a floor, each made visible, replacing those held:
    // the player's HP panel, the MP and TP panels, the floor number and the
    // two caption drawers. Nothing without a scene core.
    void setup_hud(std::int32_t actor_info, std::int32_t level, const party_values_t& values,
                   const party_values_t& maxima, std::int32_t floor, std::int32_t unused);

    // What the party panels' commands change.
    void show_hp(double hp, double max_hp, bool immediate);
    void show_valet_hp(std::uint32_t unit, double hp, double max_hp, bool immediate);
    void show_dp(std::int32_t dp, bool immediate);
    void show_mp(std::int32_t mp, std::int32_t capacity, bool immediate);
    void flash_mp(std::int32_t pip);
    void show_tp(std::int32_t tp, std::int32_t tp_max);
    void show_player_number(std::int32_t level);
    void show_player_value(std::int32_t actor_info);
    void show_valet_value(std::uint32_t unit, std::int32_t level);

    // The valet panels: one per valet character (actor-info id), found by
    // the battle unit that stands for it; every change of the stack is
    // ordered once, one frame after the last request.
    void add_valet_cockpit(std::int32_t actor_info, std::int32_t level, bool immediate, double hp,
                           double max_hp);
    // Gives the panel of `actor_info` the order and points `unit` at it;
    // with `actor_info` 0, releases the unit and answers its panel's id.
    void set_valet_order(std::uint32_t unit, valet_order_t order, std::int32_t& actor_info,
                         bool immediate);
    // The unit's panel slides out and goes; nothing for a unit without one.
    void remove_valet_cockpit(std::uint32_t unit, bool immediate);
    void request_relocation(bool immediate);
    // Runs the pending relocation now, at once.
    void close_valet_cockpit();
    // Stacks the DP panel (slot 0) and the live valet panels in their order.
    void relocate_valets(bool immediate);

    // Shows a caption on drawer `drawer` (0 narrow, 1 wide) while `owner`
    // lives; one on drawer 1 lets the narrow caption of the same first line
    // expire.
    void show_caption(std::optional<std::string> line0, std::optional<std::string> line1,
                      std::weak_ptr<const void> owner, std::int32_t drawer);

    // Fades the HUD panels out (on) or back in; `immediate` ends the fade at
    // the next frame.
    void set_loss(bool on, bool immediate);
    // Overlays the miasma of configured level `index`, made on first use
    // and kept for the scene.
    void set_miasma(std::uint32_t index, bool immediate);
    // Switches the alert sign, or the silence sign, on (made when none lives)
    // or off (it finishes its blink and goes).
    void show_alert(bool on);
    void show_silence(bool on);
    std::shared_ptr<override_image_t> alert_sign() const { return alert_.lock(); }
    std::shared_ptr<override_image_t> silence_sign() const { return silence_.lock(); }
    // Darkens the 3-D scene to the strongest level asked: `level` > 0 asks it
    // for `key`, 0 or less withdraws the key's request. Each call with a
    // strongest level makes a new darkness; the previous one fades out.
    void set_darkness(std::uint32_t key, float level);
    // The newest darkness, or null.
    std::shared_ptr<dark_t> darkness() const;
    // The light slot of the newest darkness while it applies and holds one,
    // with the 3-D scene's current ambient colour; else not valid.
    scene_light_t scene_light() const;
    // The requests by key; null while none is held.
    const std::unordered_map<std::uint32_t, float>* darkness_requests() const {
        return darkness_requests_.get();
    }
    // Darkens the game area but for a hole at the view's centre while
    // `holder` lives: a scope of the same size class takes the holder too,
    // another size class retires the live scope.
    void show_scope(std::int32_t size_class, std::weak_ptr<const void> holder, bool instant);
    std::shared_ptr<scope_t> scope() const { return scope_.lock(); }
    // The level the HUD panels show at: 1.0 whole, less while the HUD fades.
    double loss_level() const;
    // Hands `level` to every loss-aware panel whose level differs.
    void push_loss_level(double level);

    pc_drawer_t* player_panel() const { return pc_.get(); }
    mp_drawer_t* mp_panel() const { return mp_.get(); }
    tp_drawer_t* tp_panel() const { return tp_.get(); }
    std::shared_ptr<dp_drawer_t> dp_panel() const { return dp_.lock(); }
    floor_drawer_t* floor_panel() const { return floor_.get(); }
    caption_drawer_t* caption_drawer(std::size_t k) const { return captions_[k].get(); }
    std::shared_ptr<vl_drawer_t> valet_panel(std::uint32_t unit) const;
    const std::map<std::int32_t, std::weak_ptr<vl_drawer_t>>& valet_panels() const {
        return panels_;
    }
    std::int32_t dp_value() const { return dp_value_; }

private:
    struct pooled_hash_t {
        std::size_t operator()(const basic_string_t<char>& text) const;
    };
    struct pooled_equal_t {
        bool operator()(const basic_string_t<char>& a, const basic_string_t<char>& b) const {
            return !basic_string_t<char>::differs(a, b);
        }
    };
    // A panel of the map that still stands: live, active and in its list.
    static std::shared_ptr<vl_drawer_t> standing(const std::weak_ptr<vl_drawer_t>& panel);

    implement_t& implement_;
    // Hide tokens of logs made while the log switch is off.
    std::vector<std::shared_ptr<int>> hide_tokens_;
    bool log_switch_ = true;
    std::unordered_set<basic_string_t<char>, pooled_hash_t, pooled_equal_t> string_pool_;
    std::vector<history_entry_t> history_;
    bool history_changed_ = false;
    std::weak_ptr<dynamic_log_t> dynamic_log_;
    hud_values_t hud_values_;
    std::shared_ptr<radar_t> radar_;

    std::shared_ptr<pc_drawer_t> pc_;
    std::shared_ptr<mp_drawer_t> mp_;
    std::shared_ptr<tp_drawer_t> tp_;
    std::weak_ptr<dp_drawer_t> dp_;
    std::map<std::int32_t, std::weak_ptr<vl_drawer_t>> panels_;  // by actor-info id
    std::map<std::uint32_t, std::weak_ptr<vl_drawer_t>> units_;  // by unit id
    std::weak_ptr<valet_relocater_t> relocater_;
    std::int32_t dp_value_ = 0;
    std::shared_ptr<floor_drawer_t> floor_;
    std::shared_ptr<caption_drawer_t> captions_[2];
    std::weak_ptr<loss_t> loss_;
    std::weak_ptr<miasma_t> miasma_;
    std::weak_ptr<override_image_t> alert_;
    std::weak_ptr<override_image_t> silence_;
    std::weak_ptr<dark_t> dark_;
    std::unique_ptr<std::unordered_map<std::uint32_t, float>> darkness_requests_;
    std::weak_ptr<scope_t> scope_;
};

}  // namespace vessik::Interface
