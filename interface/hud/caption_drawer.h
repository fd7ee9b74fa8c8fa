// The caption banners at the top centre of the screen: one or two lines of
// text on a dark band that fades in, stays while the object that asked for
// the caption lives, and fades out. Drawer 0 is narrow and shows the first
// line only; drawer 1 spans the frame, shows both lines and cuts in and out
// at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/hud/widgets_drawer.h"

namespace vessik::widget {
class font_text_t;
class gradation_box_t;
}  // namespace vessik::widget

namespace vessik::Interface {

struct caption_request_t {
    std::optional<std::string> lines[2];  // a missing line is not shown
    bool instant = false;
    std::weak_ptr<const void> owner;  // the caption stays while it lives
};

class caption_drawer_t : public widgets_drawer_t, public advancer::node_t {
public:
    static constexpr float kX = 640.0f, kY = 42.0f;
    enum state_t { idle = 0, fading_in = 1, shown = 2, fading_out = 3 };

    // Joins the core's draw and advancer lists; the creator owns it.
    caption_drawer_t(const std::shared_ptr<caption_drawer_t>& self, core::core_t& core, bool wide);
    ~caption_drawer_t() override;

    // Queues the request and shows it (fading in unless it is instant).
    void push(caption_request_t request);
    // Lets the queued non-instant requests whose first line is `line` expire.
    void expire_first_line(const std::string& line);
    void advance(const advance_info_t& info) override;

    int state() const { return state_; }
    bool wide() const { return wide_; }
    const draw::has_children_t& group() const { return *group_; }
    const std::vector<caption_request_t>& queue() const { return queue_; }
    // The line widgets; null while not shown.
    const widget::font_text_t* line(int k) const { return lines_[k].get(); }
    const widget::gradation_box_t* banner(int k) const { return banner_[k].get(); }

private:
    void build(const caption_request_t& request);
    void release_widgets();

    std::vector<caption_request_t> queue_;
    int state_ = idle;
    std::shared_ptr<draw::has_children_t> group_;
    std::shared_ptr<widget::gradation_box_t> banner_[2];
    std::shared_ptr<widget::font_text_t> lines_[2];
    bool instant_ = false;
    bool wide_;
};

}  // namespace vessik::Interface
