// Cursor manager: core stack, cursor requests and the rest and move rules.
#include "core/cursor_manager.h"

#include <algorithm>
#include <limits>

#include "core/scene_core.h"
#include "core/shell.h"

namespace vessik::core {
namespace {

// NaN differs from itself, which is how recorded() recognises an unset position.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
// The pointer counts as resting while it stays closer than 4 pixels.
constexpr double kRestDistanceSquared = 16.0;

cursor_manager_t& instance_storage(bool reset) {
    static std::unique_ptr<cursor_manager_t> instance;
    // A reset destroys the old manager, so references obtained earlier must not be used
    // afterwards.
    if (reset || !instance) instance = std::make_unique<cursor_manager_t>();
    return *instance;
}

}  // namespace

cursor_manager_t& cursor_manager() {
    return instance_storage(false);
}
void reset_cursor_manager_for_testing() {
    instance_storage(true);
}

bool cursor_manager_t::raise(const core_t* core) {
    // Expired entries go first; otherwise a null core would match one of them, since their lock
    // gives null too.
    std::erase_if(stack_, [](const std::weak_ptr<core_t>& entry) { return entry.expired(); });
    for (auto it = stack_.begin(); it != stack_.end(); ++it) {
        if (it->lock().get() == core) {
            // The other cores keep their order: raising A in A, B, C gives B, C, A.
            std::rotate(it, it + 1, stack_.end());
            return true;
        }
    }
    return false;
}

void cursor_manager_t::raise_or_push(const std::weak_ptr<core_t>& core) {
    const auto locked = core.lock();
    if (!raise(locked.get())) stack_.push_back(core);
}

void cursor_manager_t::refresh() {
    if (registry_) {
        auto& requests = registry_->requests;
        while (!requests.empty() && requests.back().expired()) requests.pop_back();
        if (requests.empty()) {
            const pointer_position_t p = position();
            registry_->x = static_cast<float>(p.x);
            registry_->y = static_cast<float>(p.y);
        }
    } else {
        const pointer_position_t p = position();
        registry_ = registry_t{{}, static_cast<float>(p.x), static_cast<float>(p.y)};
    }
    shaped_ = false;
}

pointer_position_t cursor_manager_t::position() {
    // Asking for the position also removes expired cores from the top, so the newest living core
    // answers. With none left, the system pointer does.
    while (!stack_.empty()) {
        if (auto core = stack_.back().lock()) return core->pointer().position();
        stack_.pop_back();
    }
    return shell().system_pointer();
}

std::shared_ptr<int> cursor_manager_t::push_cursor(int shape) {
    if (registry_) {
        std::erase_if(registry_->requests,
                      [](const std::weak_ptr<int>& request) { return request.expired(); });
    } else {
        // The unset position lets update drop this registry once its requests have expired.
        registry_ = registry_t{{}, kUnset, kUnset};
    }
    // The registry keeps only a weak reference, so the request lasts exactly as long as the caller
    // holds the returned pointer.
    auto holder = std::make_shared<int>(shape);
    registry_->requests.push_back(holder);
    shaped_ = shape != 0;
    return holder;
}

void cursor_manager_t::enter_key_mode() {
    if (!registry_) registry_ = registry_t{{}, kUnset, kUnset};
    const pointer_position_t p = position();
    registry_->x = static_cast<float>(p.x);
    registry_->y = static_cast<float>(p.y);
}

void cursor_manager_t::leave_key_mode() {
    if (!registry_) return;
    registry_->x = kUnset;
    registry_->y = kUnset;
}

void cursor_manager_t::apply(int state) {
    shell().set_cursor_state(state);
    applied_ = state;
}

void cursor_manager_t::apply_0() {
    // Any change to state 0 sends state 4 first; applied_ starts at -1, so the first call does so
    // too. State 4 is not recorded in applied_.
    if (applied_ != 0) shell().set_cursor_state(4);
    apply(0);
    shaped_ = false;
}

void cursor_manager_t::apply_1() {
    apply(1);
    shaped_ = true;
}

void cursor_manager_t::follow_pointer() {
    // An unset position stays unset, so following the pointer cannot start key mode.
    if (!registry_ || !registry_->recorded()) return;
    const pointer_position_t p = position();
    registry_->x = static_cast<float>(p.x);
    registry_->y = static_cast<float>(p.y);
}

void cursor_manager_t::update(const advance_info_t& info) {
    if (!info.is_top) return;
    if (!info.advancing) {
        // The recorded position moves along while the game is not advancing, so pointer movement
        // in that time does not count once it resumes.
        follow_pointer();
        if (applied_ != 1) apply(1);
        shaped_ = false;
        return;
    }
    if (!registry_) {
        apply_1();
        return;
    }
    if (!registry_->requests.empty()) {
        // The newest living request decides, and older ones wait until it expires.
        for (auto it = registry_->requests.rbegin(); it != registry_->requests.rend(); ++it) {
            if (auto request = it->lock()) {
                follow_pointer();
                if (*request != 0) {
                    apply(*request);
                    shaped_ = true;
                } else {
                    apply_0();
                }
                return;
            }
        }
        registry_->requests.clear();
        // All requests have expired here. If the last applied one had shape 0, the current
        // position is recorded, so the distance below starts at zero and state 0 holds until the
        // pointer moves. After a shaped request the position is left as it was.
        if (!shaped_) refresh();
    }
    if (!registry_->recorded()) {
        registry_.reset();
        apply_1();
        return;
    }
    const pointer_position_t p = position();
    const double dx = p.x - registry_->x;
    const double dy = p.y - registry_->y;
    // An offset of 3 and 2 pixels gives 13 and still rests; 4 and 0 gives 16 and counts as
    // movement. A pointer outside gets state 0 at any distance.
    if (!p.inside || dx * dx + dy * dy < kRestDistanceSquared) {
        apply_0();
    } else {
        // With the position unset, the next update drops the registry unless a new request or key
        // mode arrives first.
        registry_->x = kUnset;
        registry_->y = kUnset;
        apply_1();
    }
}

}  // namespace vessik::core
