// The caption banners' widgets and fades.
#include "interface/hud/caption_drawer.h"

#include <algorithm>

#include "core/scene_core.h"
#include "ui/boxes.h"
#include "ui/font_text.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

// Half the band's width, in design pixels.
constexpr float kWideHalf = 640.0f, kNarrowHalf = 250.0f;
constexpr float kBandHeight = 37.0f;
// The band is solid up to this share of its half width, then fades out.
constexpr float kSolidShare = 0.7f;
constexpr std::uint32_t kBandColour = 0xc8001040u, kBandClear = 0x00001040u;
constexpr std::int32_t kIconImage = 1013;
constexpr std::int32_t kTextbookStyle = 2;
constexpr std::int32_t kLineSize = 25, kSecondLineSize = 18;
constexpr float kLineY = 29.6f, kSecondLineX = 448.0f;
// Alpha per second of a fade.
constexpr double kFadeSpeed = 2.0;

}  // namespace

// self has to own this object already while the constructor runs. The aliasing pointer at the end
// shares self's ownership but points at the node_t base, which lets the drawer enter the advancer
// list without a second owner count.
caption_drawer_t::caption_drawer_t(const std::shared_ptr<caption_drawer_t>& self,
                                   core::core_t& core, bool wide)
    : widgets_drawer_t(self, core, kCaptionDrawOrder),
      group_(std::make_shared<draw::has_children_t>()),
      wide_(wide) {
    bone = draw::make_translation(kX, kY);
    // The band and the lines are all added under this group, so its one alpha fades them together.
    group_->alpha = 0.0;
    children.add(group_);
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
}

caption_drawer_t::~caption_drawer_t() = default;

void caption_drawer_t::push(caption_request_t request) {
    if (!request.lines[0] && !request.lines[1]) return;
    queue_.push_back(std::move(request));
    // The alpha is not reset, so a caption that arrives during a fade-out rises from where the
    // fade had got to: from 0.4 it takes 0.3 s to reach full.
    if (state_ == idle || state_ == fading_out) state_ = fading_in;
    build(queue_.back());
    // The state stays at fading_in; the next advancing pass finds the alpha full and moves on to
    // shown.
    if (queue_.back().instant) group_->alpha = 1.0;
}

void caption_drawer_t::expire_first_line(const std::string& line) {
    // The request is not removed here. Without its owner it counts as expired, and advance drops
    // it once it is the last in the queue.
    for (caption_request_t& request : queue_)
        if (!request.instant && request.lines[0] == line) request.owner.reset();
}

void caption_drawer_t::build(const caption_request_t& request) {
    const float half = wide_ ? kWideHalf : kNarrowHalf;
    // The width of the fading end: 192 of 640 pixels for the wide band, 75 of 250 for the narrow
    // one.
    const float fade = half * (1.0f - kSolidShare);
    // The band is the same for each request of a drawer, so it is made once and kept until
    // release_widgets.
    if (!banner_[0]) {
        banner_[0] = std::make_shared<widget::gradation_box_t>(
            widget::rect_t{-half, 0.0f, 0.0f, kBandHeight}, widget::directional_t::left,
            kBandColour, kBandClear, 1.0, fade);
        banner_[1] = std::make_shared<widget::gradation_box_t>(
            widget::rect_t{0.0f, 0.0f, half, kBandHeight}, widget::directional_t::right,
            kBandColour, kBandClear, 1.0, fade);
        group_->children.add(banner_[0]);
        group_->children.add(banner_[1]);
    }
    const int shown_lines = wide_ ? 2 : 1;
    for (int k = 0; k < 2; ++k) {
        if (k >= shown_lines || !request.lines[k]) {
            lines_[k].reset();
            continue;
        }
        if (!lines_[k]) {
            const bool first = k == 0;
            lines_[k] = std::make_shared<widget::font_text_t>(first ? kLineSize : kSecondLineSize,
                                                              first ? 0.0f : kSecondLineX, kLineY,
                                                              0xffffffffu, 1.0);
            lines_[k]->set_align(first ? 0 : 1, 1);
            lines_[k]->style = kTextbookStyle;
            lines_[k]->format_flags |= 0x800u;
            lines_[k]->icon_set = widget::make_user_icon(kIconImage);
            group_->children.add(lines_[k]);
        }
        // advance calls build on each pass while a caption is shown, so the text is set again only
        // when it differs.
        if (lines_[k]->text() != *request.lines[k]) lines_[k]->set_text(*request.lines[k]);
    }
    instant_ = request.instant;
}

void caption_drawer_t::release_widgets() {
    banner_[0].reset();
    banner_[1].reset();
    lines_[0].reset();
    lines_[1].reset();
}

void caption_drawer_t::advance(const advance_info_t& info) {
    if (!info.advancing || state_ == idle) return;
    // A full fade takes 0.5 s. Once it completes, control runs on into the shown state, so an
    // owner that expired during the fade is noticed on the same pass.
    if (state_ == fading_in) {
        group_->alpha += kFadeSpeed * info.dt;
        if (group_->alpha < 1.0) return;
        group_->alpha = 1.0;
        state_ = shown;
    }
    if (state_ == shown) {
        while (!queue_.empty() && queue_.back().owner.expired()) queue_.pop_back();
        // The newest request is the one shown, and an older one comes back when those after it
        // have expired. An expired request further down stays queued until it becomes the last.
        if (!queue_.empty()) {
            build(queue_.back());
            return;
        }
        state_ = fading_out;
        // instant_ belongs to the request built last. Its caption vanishes at once, and the next
        // advancing pass takes the alpha to zero or below, resets it and goes idle.
        if (instant_) group_->alpha = 0.0;
        return;
    }
    group_->alpha -= kFadeSpeed * info.dt;
    if (group_->alpha > 0.0) return;
    group_->alpha = 0.0;
    state_ = idle;
    // Clears the pointers so that build makes fresh widgets for the next caption.
    release_widgets();
}

}  // namespace vessik::Interface
