// The scrolling message log at the bottom of the battle screen: at most five
// lines in a half-transparent band, new lines entering at the bottom and
// rising one row a second once their hold time ran out, the top ones fading
// away. A line with a watched object holds while the object lives. While a
// hide token lives the log fades out and its hold times stand still. The
// narrow layout keeps the right-hand strip free while a narrow-layout token
// lives. The log removes itself once its last line is gone.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>

#include "core/basic_string.h"
#include "core/node.h"
#include "core/suicider.h"

namespace vessik::core {
class core_t;
}
namespace vessik::widget {
class font_text_t;
}

namespace vessik::Interface {

inline constexpr int kLogDrawOrder = 0x7fff8008;

// The program-wide narrow-layout token: alive while a holder keeps it.
std::weak_ptr<int>& narrow_layout_token();

class dynamic_log_t final : public suicider::node_t,
                            public advancer::node_t,
                            public draw::has_children_t {
public:
    struct line_t {
        std::weak_ptr<const void> watched;  // held while it lives; empty: plain
        double remaining = 2.0;             // hold time, seconds
        double row = 5.0;                   // 5 bottom .. 1 top; y = (row - 5) x 24
        std::shared_ptr<widget::font_text_t> text;
    };
    struct vertex_t {
        float x, y, z, rhw;
        std::uint32_t colour;
    };

    // Joins the core's advance and draw lists and its suicide list, which
    // owns it; narrow when a narrow-layout token lives now.
    dynamic_log_t(const std::shared_ptr<dynamic_log_t>& self, core::core_t& owner);

    void add_line(const basic_string_t<char>& text, std::weak_ptr<const void> watched);
    // The live hide token, or a new one.
    std::shared_ptr<int> hide_token();
    // Switches to the narrow layout (nothing when narrow already).
    void narrow();

    void advance(const advance_info_t& info) override;

    const std::deque<line_t>& lines() const { return lines_; }
    bool is_narrow() const { return narrow_; }
    bool hidden() const { return !hide_token_.expired(); }
    // Last prepare's band, in screen pixels.
    const std::array<vertex_t, 10>& band() const { return transformed_; }

protected:
    void prepare_with(draw::context_t& own, draw::context_t& parent) override;
    void draw_with(draw::context_t& own, draw::context_t& parent) override;

private:
    void set_widths(float w1, float w2);
    void place(line_t& line, double row);
    void remove_self();

    std::deque<line_t> lines_;
    std::array<vertex_t, 10> source_;
    std::array<vertex_t, 10> transformed_{};
    bool narrow_ = false;
    std::weak_ptr<int> hide_token_;
};

}  // namespace vessik::Interface
