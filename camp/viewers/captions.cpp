// The camp caption strip.
#include "camp/viewers/captions.h"

#include <algorithm>

#include "camp/core/system.h"
#include "core/pre_shared.h"
#include "core/rounding.h"
#include "ui/boxes.h"
#include "ui/font_text.h"
#include "ui/image_widgets.h"

namespace vessik::camp {
namespace {

// Keeps a stack of posted caption sets and draws the last one under a root at the strip's right
// edge. Posting and the per-frame advance both prune expired sets from the back, and layout then
// rebuilds the text widgets from the set now last. When no set is left, layout takes the strip
// itself down, and a later get makes a new one.
constexpr int kRootPriority = 0x7fff800a;
constexpr std::int32_t kTextSize = 17;
constexpr std::int32_t kIconImage = 1013;
// Relative to the root at x 1280, so the rightmost cell ends at 1225.
constexpr float kFirstRight = -55.0f;
constexpr float kBandLeft = -448.0f;

std::weak_ptr<captions_t>& current_strip() {
    static std::weak_ptr<captions_t> strip;
    return strip;
}

float rounded(float value) {
    return round_half_even_float(value);
}

}  // namespace

captions_t::captions_t(const std::shared_ptr<captions_t>& self, system_t& system)
    : self_(self), root_(std::make_shared<draw::has_children_t>()) {
    root_->set_priority_id(kRootPriority);
    ptr_container::push_weak(system.advancers(), self);
    suicider::attach(system.suicide_list(), self);
    system.draw_tree().add(root_);
    root_->bone = draw::make_translation(kRight, kTop);
}

captions_t::~captions_t() = default;

std::shared_ptr<captions_t> captions_t::get() {
    // The static reference is weak and keeps no strip alive. A strip someone still holds but that
    // has no owner is passed over.
    if (auto strip = current_strip().lock(); strip && strip->owner() != nullptr) return strip;
    const std::shared_ptr<system_t> system = current_system().lock();
    if (!system) return nullptr;
    auto strip = pre_shared::make<captions_t>(*system);
    current_strip() = strip;
    return strip;
}

void captions_t::show_text(const std::string& text, std::shared_ptr<const void> handle,
                           bool replace) {
    // The width only has to differ from 0, or layout would skip the cell.
    take_lines({{0, {{text, 1, 1}}}}, std::move(handle), replace);
}

void captions_t::show_lines(const caption_set_t& set, std::shared_ptr<const void> handle,
                            bool replace) {
    take_lines(set, std::move(handle), replace);
}

void captions_t::take_lines(caption_set_t set, std::shared_ptr<const void> handle, bool replace) {
    if (replace)
        entries_.clear();
    else
        drop_expired_from_back();
    entries_.push_back({std::move(set), handle});
    layout();
}

// An expired set below a live one stays until it becomes the last.
void captions_t::drop_expired_from_back() {
    while (!entries_.empty() && entries_.back().handle.expired()) entries_.pop_back();
}

void captions_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    const std::size_t before = entries_.size();
    drop_expired_from_back();
    if (entries_.size() != before) layout();
}

void captions_t::layout() {
    // The previous text widgets go once the new ones stand.
    std::vector<std::shared_ptr<widget::font_text_t>> previous = std::move(cells_);
    cells_.clear();
    drop_expired_from_back();
    if (entries_.empty()) {
        band_.reset();
        // Must come last, with no member touched after it, as the strip may be gone.
        node_suicide(this);
        return;
    }
    // Line numbers should run from 0 without gaps: the height follows the largest number, but y
    // steps once per line present.
    const caption_set_t& set = entries_.back().set;
    const std::int32_t n = set.empty() ? 1 : set.rbegin()->first + 1;
    if (n != line_count_) {
        line_count_ = n;
        const float h = static_cast<float>((n - 1) * kLineHeight);
        // Centres the lines on the root. Three lines give h 40, top_ -20 and a band from -42 to
        // 27.
        top_ = -h / 2;
        band_ = std::make_shared<widget::gradation_box_t>(
            widget::rect_t{kBandLeft, rounded(-22.1f - h / 2), 0.0f, rounded(h / 2 + 6.8f)},
            widget::directional_t::left, 0xa0000000u, 0u, 1.0, /*length=*/NAN);
        root_->children.add(band_);
    }
    float y = top_;
    for (const auto& [number, line] : set) {
        float x = kFirstRight;
        for (auto cell = line.rbegin(); cell != line.rend(); ++cell) {
            if (cell->width == 0) continue;
            const auto w = static_cast<float>(cell->width);
            // x is the right edge of the free space. A right-aligned cell of width 100 is placed
            // at -55 and leaves -155; a left-aligned one of 50 before it then starts at -205.
            if (cell->alignment == -1) x -= w;
            if (cell->alignment == 0) x -= w / 2;
            auto text = std::make_shared<widget::font_text_t>(kTextSize, x, y, 0xffffffffu, 1.0);
            // An empty cell still uses up its width, which keeps columns in line.
            if (!cell->text.empty()) text->set_text(cell->text);
            text->effect_kind = 2;
            text->set_align(cell->alignment, 1);
            text->icon_set = widget::make_user_icon(kIconImage);
            root_->children.add(text);
            cells_.push_back(std::move(text));
            if (cell->alignment == 0) x -= w / 2;
            if (cell->alignment == 1) x -= w;
        }
        y += kLineHeight;
    }
}

}  // namespace vessik::camp
