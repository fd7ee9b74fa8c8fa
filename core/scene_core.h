// The scene core: the node lists of one scene (advancers, inputters, draw
// tree, suicide list), the frame state all scenes share, the pointer record,
// the letterbox and transform-reset nodes, and the lists of references whose
// lifetime it manages. The camp's and the battle's systems derive from it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/advance_info.h"
#include "core/debug_overlay.h"
#include "core/draw_device.h"
#include "core/input_info.h"
#include "core/node.h"
#include "core/pre_shared.h"
#include "core/process.h"
#include "core/shell.h"
#include "core/suicider.h"
#include "platform/win/window_messages.h"

namespace vessik::core {

class core_t;

// Posted to the main window when the settings dialog closed.
inline constexpr win::Uint kMessageSettingsClosed = win::kWmUser + 22;

// The references that keep a scene going: the scene ends when none is alive.
struct liveness_list_t {
    int threshold = 8;
    std::vector<std::weak_ptr<const void>> entries;

    void add(std::weak_ptr<const void> entry) { entries.push_back(std::move(entry)); }
    // Past the threshold every expired entry goes and the threshold becomes
    // the remaining count + 32; otherwise expired entries go from the back.
    void prune();
    void clear();
};

// The 3D layer of a scene, attached when the scene starts.
class has_3d_t {
public:
    // Draw-tree layers: 0 draws priority ids below 0, 1 the others.
    enum LAYER : int { LAYER_UNDER = 0, LAYER_OVER = 1 };
    using layer_function_t = std::function<void(LAYER)>;
    using prepare_function_t = std::function<void()>;

    virtual ~has_3d_t() = default;
    virtual void attach(core_t& core) = 0;
    // The frame's 3D picture; calls prepare once and layer for each layer.
    virtual void draw(const layer_function_t& layer, const prepare_function_t& prepare) = 0;
};

// The script request queue of a scene.
class has_adv_t {
public:
    virtual ~has_adv_t() = default;
    // Once per advancing frame, before the steps: true asks to stop this frame.
    virtual bool on_frame(liveness_list_t& liveness) = 0;
    // After every step: true asks to stop this frame.
    virtual bool on_step(CProcess* body, advance_info_t& info, liveness_list_t& liveness) = 0;
    // After every draw of the scene.
    virtual void on_draw(CProcess*, liveness_list_t&) {}
};

class core_t : public pre_shared::enable_pre_shared_from_this<core_t> {
public:
    // The frame state all cores share (created by the first core that needs it,
    // destroyed with the last).
    struct state_maker_t {
        double scale = 1.0;
        bool zero_next_frame = true;
        bool lost_focus = false;
        bool window_active = false;
        bool skipping = false;
        double input_lock_timer = 0.0;
        std::int32_t last_input_stamp = 0;
        std::weak_ptr<const void> pause_holder;
        std::deque<std::weak_ptr<const void>> skip_blockers;
        advance_info_t* current = nullptr;  // the frame record of the advance in progress

        // Drops expired blockers from the front; true while one remains.
        bool skip_blocked();
    };

    class advance_booster_t;

    // Made through pre_shared::make; self is the owner under construction.
    core_t(const std::shared_ptr<core_t>& self, has_3d_t* part_3d = nullptr,
           has_adv_t* requests = nullptr);
    core_t(const core_t&) = delete;
    core_t& operator=(const core_t&) = delete;
    virtual ~core_t();

    virtual void start();
    virtual void stop();
    virtual void skipping_changed(bool skipping);
    virtual double fast_forward_factor() const;

    // One frame of the scene (body is the advancing process body).
    void advance(CProcess* body, bool held, double dt);
    // One step; true when the script requests asked to stop this frame.
    bool advance_step(CProcess* body, advance_info_t& info);
    // Starts or prolongs the advance booster for seconds.
    void boost_advance(double seconds);
    // Draws the scene; false when the liveness list ran empty.
    bool draw(CProcess* body);

    // Window messages offered to the scene; always non-zero.
    int on_message(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam);
    void add_settings_listener(std::weak_ptr<const void> owner, std::function<void()> listener);
    // Ignores the input of the current frame and locks input for 0.25 s.
    void suppress_input();
    // A cursor request in force while the caller keeps the handle.
    static std::shared_ptr<int> push_cursor(int shape);

    // Parks a reference until the next draw or advance.
    void defer_release(std::shared_ptr<const void> reference);
    // Keeps a reference for seconds of scene time.
    void keep_alive(double seconds, std::shared_ptr<const void> reference);
    void own(std::shared_ptr<const void> reference) { owned_.push_back(std::move(reference)); }

    std::weak_ptr<core_t> weak_self() const { return self_; }
    state_maker_t& state() { return *state_; }
    std::shared_ptr<state_maker_t> shared_state() const { return state_; }
    liveness_list_t& liveness() { return *liveness_; }
    suicider::list_t& suicide_list() { return *suicide_; }
    draw::container_t& draw_tree() { return *draw_tree_; }
    advancer::container_t& advancers() { return *advancers_; }
    inputter::container_t& inputters() { return *inputters_; }
    // Directions, trigger, wheel and the pointer record, updated every step.
    input_info::input_inf_t& input_record() { return *input_record_; }
    input_info::input_inf_t::cursor_t& pointer() { return input_record_->cursor(); }
    debugdraw::debug_t& debug() { return *debug_; }
    CProcess* current_body() const { return current_body_; }
    std::size_t timed_keep_alive_count() const { return timed_.size(); }
    std::size_t deferred_count() const { return deferred_.size(); }

    bool live = true;
    bool draw_below = false;
    bool boosted = false;
    bool redo = false;
    bool vsync_off = false;
    double creation_time = 0.0;

protected:
    has_3d_t* part_3d_;
    has_adv_t* requests_;

private:
    struct timed_t {
        double time_left;
        std::shared_ptr<const void> reference;
    };
    struct settings_listener_t {
        std::weak_ptr<const void> owner;
        std::function<void()> listener;
    };

    static void on_toplevel_menu(bool opened, bool finished, void* user_data, int);
    void input_pass(advance_info_t& info);
    void stepped_advance(CProcess* body, advance_info_t& info);
    void plain_advance(CProcess* body, advance_info_t& info);
    bool redo_steps(CProcess* body, advance_info_t& info);
    void release_all_once();

    std::weak_ptr<core_t> self_;
    CProcess* current_body_ = nullptr;
    std::shared_ptr<state_maker_t> state_;
    std::unique_ptr<liveness_list_t> liveness_;
    std::unique_ptr<suicider::list_t> suicide_;
    std::unique_ptr<draw::container_t> draw_tree_;
    std::unique_ptr<advancer::container_t> advancers_;
    std::unique_ptr<inputter::container_t> inputters_;
    std::unique_ptr<input_info::input_inf_t> input_record_;
    std::unique_ptr<debugdraw::debug_t> debug_;
    std::weak_ptr<advance_booster_t> booster_;
    std::vector<settings_listener_t> settings_listeners_;
    bool advanced_since_draw_ = false;
    std::vector<std::shared_ptr<const void>> deferred_;
    std::vector<timed_t> timed_;
    std::vector<std::shared_ptr<const void>> owned_;
};

// Keeps the frame going in sub-steps while it lives; ends itself when its time
// ran out.
class core_t::advance_booster_t : public advancer::node_t,
                                  public suicider::node_t,
                                  public std::enable_shared_from_this<advance_booster_t> {
public:
    advance_booster_t(core_t& core, double seconds) : remaining(seconds), core_(core) {}
    void advance(const advance_info_t& info) override;

    double remaining;

private:
    core_t& core_;
};

namespace stepping {

// A core entered and left by scripts: it stays alive until its first enter
// through a start token in its liveness list.
class core_t : public core::core_t {
public:
    core_t(const std::shared_ptr<core::core_t>& self, has_3d_t* part_3d = nullptr,
           has_adv_t* requests = nullptr);
    ~core_t() override;

    virtual void on_enter();
    virtual void on_leave();

private:
    std::shared_ptr<int> start_token_;
};

}  // namespace stepping

// Clears the bars outside the game area to opaque black.
class letterbox_t : public draw::node_t, public suicider::node_t {
public:
    letterbox_t(const rect_t& first, const rect_t& second);
    void draw(draw::context_t& context) override;

    double alpha = 1.0;
    rect_t rects[2];
};

// Resets the world transform to the identity.
class restore_t : public draw::node_t, public suicider::node_t {
public:
    restore_t();
    void draw(draw::context_t& context) override;

    double alpha = 1.0;
};

// The letterbox bars for a game area (both empty when the area fills the
// buffer), or false when the area needs no letterbox node.
bool letterbox_rects(const game_area_t& area, rect_t& first, rect_t& second);

// The transform from the 1280 x 720 design resolution to the game area,
// fixed by the first draw of any scene.
const std::shared_ptr<const graphic::matrix_t>& scene_base_transform();

// Registers a skip blocker: fast-forward does not apply while it lives.
void weak_queue_push(std::weak_ptr<const void> object);

// The shared frame state, when a core holds it.
std::shared_ptr<core_t::state_maker_t> current_frame_state();

// The smallest positive normal double: the time of extra steps.
inline constexpr double kTinyStep = 2.2250738585072014e-308;

// Forgets the shared frame state, the cursor manager and the fewest
// sub-steps fixed by the first stepped advance.
void reset_scene_core_for_testing();
void reset_frame_advance_for_testing();

}  // namespace vessik::core
