// The click wait's input tests, sounds and time-out, and the help table.
#include "interface/boxes/click_wait.h"

#include <limits>
#include <utility>

#include "audio_input/sound_by_name.h"
#include "core/key_assignment.h"
#include "core/scene_core.h"
#include "data/keys/key_input.h"
#include "platform/win/window_keys.h"

namespace vessik::Interface {
namespace {

constexpr int kVkPadAccept = 0xC3;  // the keypad Enter, the pad's accept key
constexpr int kVkF2 = 0x71;

bool any_key_pressed(std::initializer_list<int> keys) {
    for (const int key : keys)
        if (data::key_pressed(key)) return true;
    return false;
}

// Pad buttons by index from 0; ignored while a trigger holds the pointer.
bool any_pad_pressed(std::initializer_list<int> buttons) {
    if (mouse_capture_flags() != 0) return false;
    for (const int button : buttons)
        if (data::pad_pressed(static_cast<std::int8_t>(button + 1))) return true;
    return false;
}

}  // namespace

click_wait_t::click_wait_t(core::core_t& owner, std::function<void()> on_finish,
                           std::function<bool(const inputter::state_t&)> filter, double time_left)
    : owner_(owner),
      on_finish_(std::move(on_finish)),
      filter_(std::move(filter)),
      time_left_(time_left) {
    inputter::node_t::priority = kClickWaitInputPriority;
}

bool click_wait_t::is_decide() const {
    return any_key_pressed({win::kVkReturn, kVkPadAccept, win::kVkLButton}) ||
           any_pad_pressed({0, 3});
}

bool click_wait_t::is_cancel() const {
    return any_key_pressed({win::kVkEscape, win::kVkBack, win::kVkSpace, win::kVkRButton}) ||
           any_pad_pressed({1, 2});
}

void click_wait_t::on_suicide(bool by_teardown) {
    if (by_teardown || !on_finish_) return;
    // The wait stays alive until the end of the frame whatever on_finish
    // drops.
    owner_.defer_release(shared_from_this());
    on_finish_();
}

void click_wait_t::close(const inputter::state_t& state, const char* sound) {
    // Not built yet: the acknowledgement of the click on the core's pointer
    // record (its flag, 0.25 s timer and target flag), which that record
    // does not keep yet. Consuming the input is all that is done.
    state.consume();
    PlaySoundByName(sound, 1.0f);
    owner_.defer_release(shared_from_this());
    node_suicide(this);
}

void click_wait_t::input(const inputter::state_t& state) {
    // A wait that ended lives on to the frame's end but takes no input.
    if (owner() == nullptr) return;
    if (filter_ && !filter_(state)) {
        on_finish_ = nullptr;
        node_suicide(this);
        return;
    }
    if (!state.available()) return;
    if (is_decide())
        close(state, "se001");
    else if (is_cancel())
        close(state, "se002");
}

void click_wait_t::advance(const advance_info_t& info) {
    if (owner() == nullptr) return;
    if (info.advancing) time_left_ -= info.dt;
    if (info.running && time_left_ <= 0.0) node_suicide(this);
}

manual_t::drawer_t::drawer_t() : manual_draw_t(std::numeric_limits<float>::quiet_NaN(), 0.0) {}

manual_t::manual_t(core::core_t& owner, std::function<void()> on_close)
    : click_wait_t(owner, std::move(on_close), nullptr, std::numeric_limits<double>::max()),
      drawer_(std::make_shared<drawer_t>()) {
    drawer_->set_priority_id(kManualDrawOrder);
    drawer_->set_depth(1.0f);
    owner.draw_tree().add(drawer_);
}

bool manual_t::is_decide() const {
    return click_wait_t::is_decide() || data::key_pressed(kVkF2);
}

namespace {

template <class T>
std::weak_ptr<T> attach_wait(core::core_t& owner, std::shared_ptr<T> wait) {
    ptr_container::push_weak(owner.advancers(), wait);
    owner.inputters().add(wait);
    suicider::attach(owner.suicide_list(), wait);
    return wait;
}

}  // namespace

std::weak_ptr<click_wait_t> open_click_wait(core::core_t& owner, std::function<void()> on_finish,
                                            std::function<bool(const inputter::state_t&)> filter,
                                            double time_left) {
    return attach_wait(owner, std::make_shared<click_wait_t>(owner, std::move(on_finish),
                                                             std::move(filter), time_left));
}

std::weak_ptr<manual_t> show_manual(core::core_t& owner, std::function<void()> on_close) {
    return attach_wait(owner, std::make_shared<manual_t>(owner, std::move(on_close)));
}

}  // namespace vessik::Interface
