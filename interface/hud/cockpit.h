// The HUD cockpit: the holder of what the interface shows over the battle
// scene that is not an actor. The implement makes exactly one when it is
// made and owns it; the interface's commands reach it through the
// implement. The cockpit neither draws nor advances: it keeps the objects
// that do, and the values the HUD set-up hands it.
//
// Not built yet here: the HUD panels and the screen effects it holds come
// with the HUD drawers and the screen effects.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <unordered_set>
#include <vector>

#include "core/basic_string.h"

#include "interface/hud/hud_values.h"

namespace vessik::Interface {

class implement_t;
class radar_t;
class dynamic_log_t;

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
    // The scrolling log, or null while none shows.
    std::shared_ptr<dynamic_log_t> dynamic_log() const { return dynamic_log_.lock(); }

private:
    struct pooled_hash_t {
        std::size_t operator()(const basic_string_t<char>& text) const;
    };
    struct pooled_equal_t {
        bool operator()(const basic_string_t<char>& a, const basic_string_t<char>& b) const {
            return !basic_string_t<char>::differs(a, b);
        }
    };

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
};

}  // namespace vessik::Interface
