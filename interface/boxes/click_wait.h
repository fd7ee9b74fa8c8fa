// A wait for the player to confirm or cancel by keyboard, mouse or pad, and
// the in-battle help built on it: the operation table shown until confirm,
// cancel or F2. Confirming plays "se001", cancelling "se002"; either ends
// the wait and calls the caller's on-finish function, as does running out of
// time. A filter that refuses the input state ends it without that call.
#pragma once

#include <functional>
#include <memory>

#include "core/node.h"
#include "core/suicider.h"
#include "interface/boxes/operation_guide.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

inline constexpr int kClickWaitInputPriority = static_cast<int>(0x80000003u);
inline constexpr int kManualDrawOrder = 0x7fff800f;

class click_wait_t : public suicider::node_t,
                     public suicider::has_on_suicide,
                     public inputter::node_t,
                     public advancer::node_t,
                     public std::enable_shared_from_this<click_wait_t> {
public:
    // While `filter` answers true the wait goes on; false ends it without
    // on_finish. Use open_click_wait, which registers the wait with `owner`.
    click_wait_t(core::core_t& owner, std::function<void()> on_finish,
                 std::function<bool(const inputter::state_t&)> filter, double time_left);

    // Enter, the pad's accept key, the left mouse button, pad buttons 0 and 3.
    virtual bool is_decide() const;
    // Escape, Backspace, Space, the right mouse button, pad buttons 1 and 2.
    virtual bool is_cancel() const;

    void on_suicide(bool by_teardown) override;
    void input(const inputter::state_t& state) override;
    void advance(const advance_info_t& info) override;

    double time_left() const { return time_left_; }

protected:
    core::core_t& owner_;

private:
    void close(const inputter::state_t& state, const char* sound);

    std::function<void()> on_finish_;
    std::function<bool(const inputter::state_t&)> filter_;
    double time_left_;
};

// The help: the operation table over the scene until the player closes it.
class manual_t final : public click_wait_t {
public:
    // Draws the table in the owner's draw list while the help lives.
    class drawer_t final : public manual_draw_t, public draw::node_t {
    public:
        drawer_t();
        void draw(draw::context_t&) override { manual_draw_t::draw(); }
    };

    manual_t(core::core_t& owner, std::function<void()> on_close);
    // As the click wait's, or F2.
    bool is_decide() const override;

    const std::shared_ptr<drawer_t>& drawer() const { return drawer_; }

private:
    std::shared_ptr<drawer_t> drawer_;
};

// A click wait of `time_left` seconds in the owner's advancer, input and
// suicide lists.
std::weak_ptr<click_wait_t> open_click_wait(core::core_t& owner, std::function<void()> on_finish,
                                            std::function<bool(const inputter::state_t&)> filter,
                                            double time_left);
// The help table in the owner's lists; the battle opens it with an empty
// on_close.
std::weak_ptr<manual_t> show_manual(core::core_t& owner, std::function<void()> on_close);

}  // namespace vessik::Interface
