/*
 * Keeps a short scrolling log at the bottom of the screen, its text lines lying over a dark band.
 * add_line() enters a line at the bottom row and pushes older ones up; advance() then counts down
 * their time, lets expired lines rise and fade, and eases the alpha of the whole log.
 * prepare_with() turns the band's corners into snapped screen vertices, which draw_with() submits
 * before the texts, so it has to run first. The log removes itself once no line is left. The hide
 * and narrow-layout tokens are held elsewhere and kept here as weak pointers, so they lapse with
 * their last holder.
 */
#include "interface/message/dynamic_log.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/scene_core.h"
#include "graphics/device/device_state_records.h"
#include "ui/font_text.h"

namespace vessik::Interface {
namespace {

constexpr double kHold = 2.0;
constexpr double kRowHeight = 24.0;
// Alpha change per unit of dt: a full fade in takes 1 / 5 = 0.2, a full fade out 1 / 2 = 0.5.
constexpr double kFadeIn = 5.0, kFadeOut = 2.0, kHideFade = 5.0;
constexpr float kWide = 1280.0f, kNarrow = 1060.0f, kNarrowEdge = 1084.0f;
constexpr std::uint32_t kBand = 0x80000000u, kClear = 0x00000000u;

float nearest(float v) {
    return std::nearbyint(v);
}

}  // namespace

std::weak_ptr<int>& narrow_layout_token() {
    static std::weak_ptr<int> token;
    return token;
}

dynamic_log_t::dynamic_log_t(const std::shared_ptr<dynamic_log_t>& self, core::core_t& owner) {
    // Vertices 0..9: the band's right top and bottom (W1), its left edge,
    // the clear strip above it, and the clear strip right of it (W2).
    source_ = {{{0, -120, 0, 1, kBand},
                {0, 0, 0, 1, kBand},
                {0, 0, 0, 1, kBand},
                {0, -120, 0, 1, kBand},
                {0, -144, 0, 1, kClear},
                {0, -144, 0, 1, kClear},
                {0, -144, 0, 1, kClear},
                {0, -120, 0, 1, kClear},
                {0, 0, 0, 1, kClear},
                {0, 0, 0, 1, kBand}}};
    // In the wide layout both edges are 1280, so the clear strip on the right has no width; in the
    // narrow one it runs from 1060 to 1084.
    narrow_ = !narrow_layout_token().expired();
    set_widths(narrow_ ? kNarrow : kWide, narrow_ ? kNarrowEdge : kWide);
    set_priority_id(kLogDrawOrder);
    bone = draw::make_translation(0.0f, 720.0f);
    alpha = 0.0;
    ptr_container::push_weak(owner.advancers(), std::shared_ptr<advancer::node_t>(
                                                    self, static_cast<advancer::node_t*>(this)));
    owner.draw_tree().add(std::shared_ptr<draw::node_t>(self, static_cast<draw::node_t*>(this)));
    suicider::attach(owner.suicide_list(),
                     std::shared_ptr<suicider::node_t>(self, static_cast<suicider::node_t*>(this)));
}

void dynamic_log_t::set_widths(float w1, float w2) {
    for (const int k : {0, 1, 5, 9}) source_[k].x = w1;
    for (const int k : {6, 7, 8}) source_[k].x = w2;
}

void dynamic_log_t::narrow() {
    if (narrow_) return;
    narrow_ = true;
    set_widths(kNarrow, kNarrowEdge);
}

// Row 5 gives y = 0, the bottom of the band, and row 0 gives -5 * 24 = -120, its top; smaller rows
// are higher up.
void dynamic_log_t::place(line_t& line, double row) {
    line.row = row;
    line.text->set_position(0.0f, static_cast<float>((row - 5.0) * kRowHeight));
}

void dynamic_log_t::add_line(const basic_string_t<char>& text, std::weak_ptr<const void> watched) {
    double cap = 4.0;
    // Walks from the newest line to the oldest, so rows 3, 4, 5 become 2, 3, 4, while a line
    // already above its cap stays. Lines with time left get the full hold again; those that ran
    // out do not.
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line, cap -= 1.0) {
        if (line->row > cap) place(*line, cap);
        if (line->remaining > 0.0) line->remaining = kHold;
    }
    // Leaves room for five lines with the new one. The widget is taken out of children first,
    // while lines_ still supplies its pointer.
    while (lines_.size() > 4) {
        children.remove(lines_.front().text.get());
        lines_.pop_front();
    }
    line_t line;
    line.watched = std::move(watched);
    line.text = std::make_shared<widget::font_text_t>(20, 0.0f, 0.0f, 0xffffffffu, 1.0);
    line.text->set_align(-1, 2);
    line.text->set_text(text.c_str());
    line.row = std::numeric_limits<double>::lowest();
    children.add(line.text);
    place(line, 5.0);
    lines_.push_back(std::move(line));
}

std::shared_ptr<int> dynamic_log_t::hide_token() {
    if (auto token = hide_token_.lock()) return token;
    auto token = std::make_shared<int>(0);
    hide_token_ = token;
    return token;
}

void dynamic_log_t::remove_self() {
    node_suicide(this);
}

void dynamic_log_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    if (lines_.empty()) {
        remove_self();
        return;
    }
    const double dt = info.dt;
    const bool is_hidden = hidden();
    // Time spent hidden does not count against the lines.
    if (dt > 0.0 && !is_hidden)
        for (line_t& line : lines_) line.remaining -= dt;

    double slot = 1.0, count = 0.0, target = 0.0;
    bool anchored = false;
    for (auto line = lines_.begin(); line != lines_.end();) {
        // A line with time left or a live watched object stays put and becomes the anchor: expired
        // lines after it rise no further than the rows just below it.
        if (line->remaining > 0.0 || !line->watched.expired()) {
            slot = line->row + 1.0;
            count += 1.0;
            target = 1.0;
            anchored = true;
            ++line;
            continue;
        }
        // Without an anchor the limit is the number of lines kept above: of two expired lines the
        // first rises to row 0, and the second waits at row 1 until the first is erased.
        const double ceiling = anchored ? slot : count;
        const double row = std::max(ceiling, line->row - dt);
        if (row != line->row) place(*line, row);
        if (row < 1.0) {
            const double faded = std::min(1.0, line->text->alpha - dt);
            line->text->set_alpha(faded);
            if (faded <= 0.0) {
                children.remove(line->text.get());
                line = lines_.erase(line);
                continue;
            }
            // The band follows the last fading text at twice its alpha: it stays full down to 0.5,
            // and a text at 0.3 asks for 0.6.
            target = std::max(target, std::min(1.0, 2.0 * faded));
        } else {
            target = 1.0;
        }
        count += 1.0;
        if (anchored) slot += 1.0;
        ++line;
    }
    if (lines_.empty()) {
        remove_self();
        return;
    }
    if (is_hidden) {
        if (alpha > 0.0) alpha = std::max(0.0, alpha - kHideFade * dt);
    } else if (target > alpha) {
        alpha = std::min(target, alpha + kFadeIn * dt);
    } else if (alpha > target) {
        alpha = std::max(target, alpha - kFadeOut * dt);
    }
}

void dynamic_log_t::prepare_with(draw::context_t& own, draw::context_t& parent) {
    has_children_t::prepare_with(own, parent);
    // Nothing notifies the log when the token lapses, so the return to the wide layout is polled
    // here, before the vertices are computed.
    if (narrow_ && narrow_layout_token().expired()) {
        narrow_ = false;
        set_widths(kWide, kWide);
    }
    // The band is drawn with pre-transformed vertices, so the matrix is applied here, with the
    // point as a row vector; a zero w skips the divide.
    const graphic::matrix_t& m = *own.transform;
    for (std::size_t k = 0; k < source_.size(); ++k) {
        const vertex_t& s = source_[k];
        const float x = s.x * m.m[0][0] + s.y * m.m[1][0] + s.z * m.m[2][0] + m.m[3][0];
        const float y = s.x * m.m[0][1] + s.y * m.m[1][1] + s.z * m.m[2][1] + m.m[3][1];
        const float w = s.x * m.m[0][3] + s.y * m.m[1][3] + s.z * m.m[2][3] + m.m[3][3];
        transformed_[k] = {w != 0.0f ? x / w : x, w != 0.0f ? y / w : y, 0.0f, 1.0f, s.colour};
    }
    // Pixel-edge snapping per vertex: n nearest, f floor, c ceiling.
    static constexpr char kSnapX[] = "nnfffncccn";
    static constexpr char kSnapY[] = "ncccnfffnc";
    const auto snap = [](char how, float v) {
        return how == 'n' ? nearest(v) : how == 'f' ? std::floor(v) : std::ceil(v);
    };
    for (std::size_t k = 0; k < transformed_.size(); ++k) {
        vertex_t& v = transformed_[k];
        // In x the left edge is floored, the outer right edge raised and the shared W1 edge
        // rounded. The half pixel follows the Direct3D 9 rule that pixel centres lie on whole
        // coordinates: 1060.3 on W1 becomes 1059.5.
        v.x = snap(kSnapX[k], v.x) - 0.5f;
        v.y = snap(kSnapY[k], v.y) - 0.5f;
        // Scales the top byte by the log's alpha and keeps the colour bits: 0x80 is 128, and at
        // alpha 0.5 it becomes 64.
        const double a = std::nearbyint(static_cast<double>(source_[k].colour >> 24) * own.alpha);
        const auto held = static_cast<std::uint32_t>(std::clamp(a, 0.0, 255.0));
        v.colour = (held << 24) | (source_[k].colour & 0x00FFFFFFu);
    }
}

void dynamic_log_t::draw_with(draw::context_t& own, draw::context_t& parent) {
    if (gpu::Device* device = graphic::device()) {
        graphic::fvf_guard fvf(gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
        graphic::texture_stage_guard texture;
        graphic::blend_guard_t blend;
        graphic::blend_holder_t standard;
        graphic::default_blend(standard);
        if (blend.capture() && blend.record != standard) graphic::apply_blend(*standard);
        // Ten vertices make 10 - 2 = 8 fan triangles around vertex 0; vertex 9 repeats the place
        // of vertex 1 to close the fan.
        device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleFan, 8, transformed_.data(),
                                sizeof(vertex_t));
    }
    // The texts come after the band so that they lie on top of it, and they are drawn even when
    // there is no device for the band.
    has_children_t::draw_with(own, parent);
}

}  // namespace vessik::Interface
