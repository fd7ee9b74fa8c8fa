// Scene core: construction and teardown, shared frame state, window messages,
// settings listeners, the letterbox and transform-reset nodes, and drawing.
#include "core/scene_core.h"

#include <algorithm>
#include <limits>

#include "core/cursor_manager.h"
#include "core/draw_state.h"
#include "core/elapsed_clock.h"
#include "core/shell.h"
#include "core/toplevel_menu.h"

namespace vessik::core {
namespace {

constexpr double kInputLockSeconds = 0.25;
// This and kRestorePriority are not negative, so with a 3D part both nodes are drawn in the
// LAYER_OVER range, not under the 3D picture.
constexpr int kLetterboxPriority = 0x7ffffffe;
constexpr int kRestorePriority = 1;
constexpr std::uint32_t kOpaqueBlack = 0xff000000u;
// Teardown passes: destroying nodes may release or create further references.
constexpr int kTeardownPasses = 10;

// The reference is weak so that the cores alone decide the state's lifetime; a shared pointer here
// would keep flags of a finished scene for the next one.
std::weak_ptr<core_t::state_maker_t>& frame_state_holder() {
    static std::weak_ptr<core_t::state_maker_t> holder;
    return holder;
}

std::shared_ptr<core_t::state_maker_t> get_or_create_frame_state() {
    auto& holder = frame_state_holder();
    if (auto state = holder.lock()) return state;
    auto state = std::make_shared<core_t::state_maker_t>();
    // on_message changes this flag only when an activation message arrives, so a new state has to
    // ask for the present value.
    state->window_active = shell().main_window_active();
    holder = state;
    return state;
}

}  // namespace

std::shared_ptr<core_t::state_maker_t> current_frame_state() {
    return frame_state_holder().lock();
}

void liveness_list_t::prune() {
    // With the threshold at 8, nine entries of which four are alive shrink to four and the
    // threshold becomes 36. Below the threshold an expired entry in front of a live one stays, yet
    // a list with nothing alive is emptied from the back, so draw() can rely on the emptiness
    // test.
    if (threshold < static_cast<int>(entries.size())) {
        std::erase_if(entries, [](const std::weak_ptr<const void>& e) { return e.expired(); });
        threshold = static_cast<int>(entries.size()) + 32;
    } else {
        while (!entries.empty() && entries.back().expired()) entries.pop_back();
    }
}

void liveness_list_t::clear() {
    entries.clear();
    threshold = 8;
}

bool core_t::state_maker_t::skip_blocked() {
    while (!skip_blockers.empty() && skip_blockers.front().expired()) skip_blockers.pop_front();
    return !skip_blockers.empty();
}

// An expired or null object is ignored, and so is one pushed while no frame state exists. Trimming
// both ends limits growth; expired entries between live ones remain until they reach an end.
void weak_queue_push(std::weak_ptr<const void> object) {
    if (object.expired()) return;
    auto state = current_frame_state();
    if (!state) return;
    auto& queue = state->skip_blockers;
    while (!queue.empty() && queue.front().expired()) queue.pop_front();
    while (!queue.empty() && queue.back().expired()) queue.pop_back();
    queue.push_back(std::move(object));
}

bool letterbox_rects(const game_area_t& area, rect_t& first, rect_t& second) {
    // An area that exactly fills the buffer passes through the "<=" tests, giving true with two
    // empty rectangles. False needs an area without left or top offset that also exceeds the
    // buffer in both directions.
    if (!(area.left > 0 || area.right <= area.width || area.top > 0 ||
          area.bottom <= area.height)) {
        return false;
    }
    first = {};
    second = {};
    // Side bars take precedence over top and bottom bars. In a 1600 x 720 buffer with the area
    // from x 160 to 1440, the bars cover x 0 to 160 and x 1440 to 1600 at full height.
    if (area.left >= 1) {
        first = {0, 0, area.left, area.height};
        second = {area.right, 0, area.width, area.height};
    } else if (area.top >= 1) {
        first = {0, 0, area.width, area.top};
        second = {0, area.bottom, area.width, area.height};
    }
    return true;
}

letterbox_t::letterbox_t(const rect_t& first, const rect_t& second) : rects{first, second} {
    set_priority_id(kLetterboxPriority);
}

void letterbox_t::draw(draw::context_t&) {
    draw_device().clear(rects, kClearTarget | kClearZBuffer, kOpaqueBlack, 0.0f, 0);
}

restore_t::restore_t() {
    set_priority_id(kRestorePriority);
}

void restore_t::draw(draw::context_t&) {
    draw_device().set_world_transform(*graphic::identity_matrix());
}

// Members are initialised in the order of their declaration, whatever the order here. debug_ is
// built from the draw tree and the inputters, so it must stay declared after them. self is kept as
// a weak reference, so the core does not own itself.
core_t::core_t(const std::shared_ptr<core_t>& self, has_3d_t* part_3d, has_adv_t* requests)
    : part_3d_(part_3d),
      requests_(requests),
      self_(self),
      state_(get_or_create_frame_state()),
      liveness_(std::make_unique<liveness_list_t>()),
      suicide_(std::make_unique<suicider::list_t>()),
      draw_tree_(std::make_unique<draw::container_t>()),
      advancers_(std::make_unique<advancer::container_t>()),
      inputters_(std::make_unique<inputter::container_t>()),
      input_record_(std::make_unique<input_info::input_inf_t>()),
      debug_(std::make_unique<debugdraw::debug_t>(*draw_tree_, *inputters_)) {
    creation_time = elapsed_clock();
    // The pointer record starts where the pointer is.
    input_record_->cursor().update();
    vsync_off = (shell().presentation_interval() & 0x8000000fu) == kPresentIntervalImmediate;

    rect_t first, second;
    if (letterbox_rects(shell().game_area(), first, second)) {
        auto letterbox = draw_tree_->add(std::make_shared<letterbox_t>(first, second));
        suicider::attach(*suicide_, letterbox);
    }
    suicider::attach(*suicide_, draw_tree_->add(std::make_shared<restore_t>()));

    // Registers a raw pointer to this core; the destructor must remove it with the same function
    // and pointer pair.
    add_toplevel_menu_listener(&core_t::on_toplevel_menu, this);

    if (self) {
        cursor_manager().raise_or_push(self_);
        cursor_manager().refresh();
    }
}

void core_t::release_all_once() {
    deferred_.clear();
    timed_.clear();
    owned_.clear();
    suicider::teardown(*suicide_);
}

// The menu listener goes first, so that no menu event reaches a core being torn down. The lists
// are then cleared repeatedly, because destroying one object can add references to a list already
// emptied. The fixed number of passes keeps objects that recreate one another from looping
// forever.
core_t::~core_t() {
    remove_toplevel_menu_listener(&core_t::on_toplevel_menu, this);
    release_all_once();
    for (int pass = 0; pass < kTeardownPasses; ++pass) {
        liveness_->clear();
        advancers_->clear();
        inputters_->clear();
        draw_tree_->clear();
        release_all_once();
    }
    settings_listeners_.clear();
    booster_.reset();
    suicider::teardown(*suicide_);
}

void core_t::on_toplevel_menu(bool opened, bool /*finished*/, void* user_data, int) {
    auto* core = static_cast<core_t*>(user_data);
    if (opened) {
        core->state_->lost_focus = true;
    } else {
        core->state_->input_lock_timer = kInputLockSeconds;
    }
}

void core_t::start() {
    if (part_3d_ != nullptr) part_3d_->attach(*this);
    input_device().refresh();
}

void core_t::stop() {
    live = false;
}

void core_t::skipping_changed(bool) {}

double core_t::fast_forward_factor() const {
    return 5.0;
}

int core_t::on_message(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
    if (message == win::kWmActivate) {
        state_->window_active = wparam != 0;
        if (wparam != 0) {
            state_->input_lock_timer = kInputLockSeconds;
        } else {
            state_->lost_focus = true;
        }
    } else if (message == kMessageSettingsClosed) {
        // A listener may add listeners; walk by index over the current ones.
        const std::size_t count = settings_listeners_.size();
        std::vector<settings_listener_t> kept;
        for (std::size_t i = 0; i < count; ++i) {
            // Works on a copy, because a listener that adds another may reallocate the vector and
            // leave a reference into it dangling.
            settings_listener_t entry = settings_listeners_[i];
            if (entry.owner.expired()) continue;
            if (entry.listener) entry.listener();
            kept.push_back(std::move(entry));
        }
        // Listeners added during the loop are carried over without being called for this message.
        // With three old entries, one expired, and one added, three remain.
        for (std::size_t i = count; i < settings_listeners_.size(); ++i) {
            kept.push_back(settings_listeners_[i]);
        }
        settings_listeners_ = std::move(kept);
        input_device().clear_sound_cache();
    }
    return 1;
}

void core_t::add_settings_listener(std::weak_ptr<const void> owner,
                                   std::function<void()> listener) {
    settings_listeners_.push_back({std::move(owner), std::move(listener)});
}

void core_t::suppress_input() {
    // Without an active window the focus flag and lock timer are left alone. The frame record
    // exists only while an advance is in progress, hence the null test below.
    if (state_->window_active) {
        state_->lost_focus = true;
        state_->input_lock_timer = kInputLockSeconds;
    }
    if (state_->current != nullptr) state_->current->accept_input = false;
}

std::shared_ptr<int> core_t::push_cursor(int shape) {
    return cursor_manager().push_cursor(shape);
}

void core_t::defer_release(std::shared_ptr<const void> reference) {
    deferred_.push_back(std::move(reference));
}

void core_t::keep_alive(double seconds, std::shared_ptr<const void> reference) {
    timed_.push_back({seconds, std::move(reference)});
}

namespace {

std::shared_ptr<const graphic::matrix_t>& base_transform_holder() {
    static std::shared_ptr<const graphic::matrix_t> holder;
    return holder;
}

constexpr int kRootBlendPreset = 1;

// A root context of the draw tree.
draw::context_t root_context() {
    draw::context_t context;
    context.transform = scene_base_transform();
    context.word1 = 0;
    context.filter = graphic::filter_2d();
    context.pixel_aligned = context.filter < 2;
    context.blend = kRootBlendPreset;
    return context;
}

}  // namespace

const std::shared_ptr<const graphic::matrix_t>& scene_base_transform() {
    auto& holder = base_transform_holder();
    // Computed once and then cached, so a later change of the game area has no effect until the
    // holder is reset. For an area from (0, 60) to (1920, 1140) both scales are 1.5 and the offset
    // is 60, which takes the design corner (1280, 720) to (1920, 1140).
    if (!holder) {
        const game_area_t area = shell().game_area();
        const float sx = static_cast<float>(area.right - area.left) / 1280.0f;
        const float sy = static_cast<float>(area.bottom - area.top) / 720.0f;
        graphic::matrix_t m = graphic::matrix_t::identity();
        if (sx != 1.0f || sy != 1.0f) m = m * graphic::matrix_t::scaling(sx, sy, 1.0f);
        if (area.left != 0 || area.top != 0) {
            m = m * graphic::matrix_t::translation(static_cast<float>(area.left),
                                                   static_cast<float>(area.top), 0.0f);
        }
        holder = m == graphic::matrix_t::identity() ? graphic::identity_matrix()
                                                    : std::make_shared<const graphic::matrix_t>(m);
    }
    return holder;
}

bool core_t::draw(CProcess* body) {
    auto& list = ProcessList();
    const bool is_top = !list.empty() && list.back() == body;
    if (draw_below) {
        if (is_top) {
            // Walks down from the top and draws just the nearest visible process beneath. The body
            // is hidden during that call and shown again afterwards only if it was visible before.
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                CProcess* below = *it;
                if (below == nullptr || below == body || !below->visible) continue;
                const bool was_visible = body != nullptr && body->visible;
                if (was_visible) body->visible = false;
                below->Draw();
                if (was_visible) body->visible = true;
                break;
            }
        }
        // The colour target is kept, since it may hold the picture just drawn by the process
        // below; depth and stencil are reset so that this picture cannot hide the scene.
        draw_device().clear({}, kClearZBuffer | kClearStencil, 0, 1.0f, 0);
    } else {
        draw_device().clear({}, kClearTarget | kClearZBuffer | kClearStencil, kOpaqueBlack, 1.0f,
                            0);
    }
    scene_base_transform();

    if (part_3d_ != nullptr) {
        // The 3D part decides when the 2D layers and the prepare pass run, through these two
        // callbacks. They capture this core and are meant for use within this call.
        part_3d_->draw(
            [this](has_3d_t::LAYER layer) {
                const auto state = draw_device().open_2d_state();
                draw::context_t context = root_context();
                filter_guard filter({0, context.filter});
                blend_guard blend(-1, kRootBlendPreset);
                // The ranges meet at -1 and 0, so every priority id belongs to exactly one layer.
                if (layer == has_3d_t::LAYER_UNDER) {
                    draw_tree_->call_each_ranged(context, std::numeric_limits<int>::min(), -1);
                } else {
                    draw_tree_->call_each_ranged(context, 0, std::numeric_limits<int>::max());
                }
            },
            [this] {
                draw::context_t context = root_context();
                sampler_state_guard filter(static_cast<std::uint32_t>(context.filter));
                draw_tree_->call_each_prepare(context);
            });
    } else {
        const auto state = draw_device().open_2d_state();
        draw::context_t prepare = root_context();
        draw_tree_->call_each_prepare(prepare);
        // A fresh context, so that changes the prepare pass made to its own do not carry over into
        // drawing.
        draw::context_t context = root_context();
        filter_guard filter({0, context.filter});
        blend_guard blend(-1, kRootBlendPreset);
        draw_tree_->call_each(context);
    }

    // Runs before the pruning, so liveness entries added here count towards this draw's result.
    // Deferred references are also dropped first, so an entry watching an object they alone kept
    // alive is already expired when prune() looks.
    if (requests_ != nullptr) requests_->on_draw(body, *liveness_);
    deferred_.clear();
    advanced_since_draw_ = false;
    liveness_->prune();
    return !liveness_->entries.empty();
}

namespace stepping {

core_t::core_t(const std::shared_ptr<core::core_t>& self, has_3d_t* part_3d, has_adv_t* requests)
    : core::core_t(self, part_3d, requests), start_token_(std::make_shared<int>(1)) {
    liveness().add(start_token_);
}

core_t::~core_t() {
    start_token_.reset();
}

void core_t::on_enter() {
    // From here on other liveness entries must keep the scene going, or the next draw reports it
    // as ended. On later enters the token is already empty and this does nothing.
    start_token_.reset();
    cursor_manager().raise(this);
    cursor_manager().refresh();
    input_device().refresh();
    state().zero_next_frame = true;
}

void core_t::on_leave() {}

}  // namespace stepping

void reset_scene_core_for_testing() {
    // Drops just the weak reference: cores that still exist keep their old state, while the next
    // core built creates a new one.
    frame_state_holder().reset();
    base_transform_holder().reset();
    reset_cursor_manager_for_testing();
    reset_frame_advance_for_testing();
}

}  // namespace vessik::core
