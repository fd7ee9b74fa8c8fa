// The camp's help balloon.
#include "camp/viewers/balloon_viewer.h"

#include <algorithm>
#include <cmath>

#include "app/frame_hooks.h"
#include "camp/core/system.h"
#include "core/basic_string_ops.h"
#include "core/pre_shared.h"
#include "core/regex.h"
#include "core/rounding.h"
#include "data/data_io.h"
#include "data/rules/config.h"
#include "ui/boxes.h"
#include "ui/font_text.h"
#include "ui/image_widgets.h"
#include "ui/line_segment.h"

namespace vessik::camp {
namespace {

constexpr std::int32_t kAdvancePriority = 0x7ffffffb;
// Battle configuration real: the translucency of a sheer before its level.
constexpr std::int32_t kSheerAlphaConfig = 223;
constexpr double kSheerFallback = 0.5;
constexpr double kSheerReuse = 0.01;
// How fast the box's alpha follows its target, per second.
constexpr double kFadeRate = 2.0;
// Counted down in the same advance that sets it: 2 becomes 1 at once and reaches 0 on the next
// advance, which rebuilds the widgets.
constexpr std::int32_t kRebuildFrames = 2;
constexpr std::int32_t kTextSize = 20;
constexpr std::int32_t kOutline = 2;
constexpr std::int32_t kBattleTextStyle = 3;
constexpr std::uint32_t kBattleTextColour = 0xFFF0F1DAu;
constexpr std::int32_t kFullLine = 4;
constexpr std::int32_t kBareLineFeed = 1;

float rounded(double value) {
    return round_half_even_float(static_cast<float>(value));
}

// The y of a row's text in root coordinates.
double row_y(std::int32_t row) {
    // Comes to 7 units a row plus 16.25: row 1 lies at 23.25 and row 5 at 51.25, so a full line of
    // 4 rows is 28 units high.
    return row * 2800 / 100.0 * 0.25 + 20 - 3.75;
}

// The show handle: the balloon disappears when its last holder lets go.
struct show_handle_t {
    std::weak_ptr<balloon_viewer_t> viewer;
    ~show_handle_t() {
        if (auto alive = viewer.lock()) alive->root->alpha = 0.0;
    }
};

}  // namespace

// Cuts the text at CR LF, CR, LF and slash. The flag tells whether the break that ended the line
// was a bare LF; CR LF stands first in the expression so that it counts as one break. The last
// line has no break after it and gets false, and an empty text gives one empty line.
std::vector<std::pair<basic_string_t<char>, bool>> split_balloon_lines(
    const basic_string_t<char>& text) {
    static const std::wregex separator(L"\r\n|[\r\n/]");
    const std::wstring wide = to_wstring(text);
    std::vector<std::pair<basic_string_t<char>, bool>> lines;
    auto begin = wide.cbegin();
    for (std::wsregex_iterator match(wide.cbegin(), wide.cend(), separator), end; match != end;
         ++match) {
        const auto at = wide.cbegin() + match->position();
        lines.emplace_back(basic_string_from_wide(std::wstring(begin, at).c_str(),
                                                  static_cast<std::int32_t>(at - begin)),
                           match->str() == L"\n");
        begin = at + match->length();
    }
    lines.emplace_back(basic_string_from_wide(std::wstring(begin, wide.cend()).c_str(),
                                              static_cast<std::int32_t>(wide.cend() - begin)),
                       false);
    return lines;
}

void balloon_viewer_t::text_part_t::make(draw::has_children_t& root, drawables_t& out,
                                         const balloon_viewer_t& viewer) const {
    auto widget = std::make_shared<widget::font_text_t>(kTextSize, rounded(10 * x),
                                                        rounded(row_y(row)), 0xFFFFFFFFu, 1.0);
    widget->set_text(text.c_str());
    widget->set_align(align, widget->vertical);
    widget->icon_set = font ? font : viewer.icons();
    if (outlined) {
        widget->effect_kind = kOutline;
        widget->effect_colour = edge_colour;
    }
    if (viewer.in_battle()) {
        widget->style = kBattleTextStyle;
        widget->set_color(kBattleTextColour);
    }
    root.children.add(widget);
    out.push_back(std::move(widget));
}

void balloon_viewer_t::under_line_part_t::make(draw::has_children_t& root, drawables_t& out,
                                               const balloon_viewer_t&) const {
    // The content area's corner, divided by the scale, is taken off the coordinates, while the
    // thickness is multiplied by the scale. At scale 2 with the area 100 from the left, ox is 50
    // and column 10 lands at 100 - 50 = 50.
    const double scale = app::screen_scale();
    const double ox = app::content_rect().left / scale;
    const double oy = app::content_rect().top / scale;
    const auto y = static_cast<float>(row_y(row) - oy + 4.0);
    auto line = std::make_shared<widget::line_segment_t>(
        widget::point_t{static_cast<float>(10 * x1 - ox), y},
        widget::point_t{static_cast<float>(10 * x2 - ox), y}, colour,
        static_cast<float>(width * scale), 1.0);
    root.children.add(line);
    out.push_back(std::move(line));
}

balloon_viewer_t::sheer_t::~sheer_t() {
    // By now the last holder is gone and weak references to this sheer have expired, so the
    // recompute drops it and falls back to the newest one still held, or to 1.0.
    if (auto alive = viewer.lock()) alive->recompute_target_alpha();
}

balloon_viewer_t::bokeh_t::~bokeh_t() {
    if (auto alive = box.lock()) alive->set_bokeh(false);
}

// The balloon starts hidden, with root alpha 0 until an advance after show(). Whether a battle is
// on is read once, here, and decides the text style for the viewer's whole life.
balloon_viewer_t::balloon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system)
    : base_viewer_t(self, system, kBalloonPriority),
      icons_(widget::make_user_icon(kIconImage)),
      in_battle_(system.io_raw != nullptr && system.io_raw->in_battle()) {
    priority = kAdvancePriority;
    ptr_container::push_weak(system.advancers(), std::static_pointer_cast<balloon_viewer_t>(self));
    root->bone = draw::make_translation(kX, kY);
    root->alpha = 0.0;
    const auto inset = static_cast<float>(4 / app::screen_scale());
    box_ = std::make_shared<widget::balloon_box_t>(
        widget::rect_t{inset, inset, kWidth - inset, kHeight - inset});
    root->children.add(box_);
}

balloon_viewer_t::~balloon_viewer_t() = default;

std::shared_ptr<balloon_viewer_t> balloon_viewer_t::shared_self() const {
    return std::static_pointer_cast<balloon_viewer_t>(weak_self().lock());
}

// There is one shared handle: while someone holds it, further calls return the same one. A fresh
// handle sets first_show_, so the next advance puts the box straight at its target alpha instead
// of fading from the last one.
std::shared_ptr<const void> balloon_viewer_t::show() {
    if (auto alive = show_.lock()) return alive;
    auto handle = std::make_shared<show_handle_t>();
    handle->viewer = shared_self();
    root->alpha = 0.0;
    first_show_ = true;
    show_ = handle;
    return handle;
}

// The result holds two effects: a sheer, which sets the box's target alpha, and the bokeh switch,
// which all holders share and which goes off when the last lets go.
std::shared_ptr<balloon_viewer_t::sheer_and_bokeh_t> balloon_viewer_t::sheer_and_bokeh(
    std::int32_t level) {
    std::shared_ptr<bokeh_t> bokeh = bokeh_.lock();
    if (!bokeh) {
        bokeh = std::make_shared<bokeh_t>();
        bokeh->box = box_;
        box_->set_bokeh(true);
        bokeh_ = bokeh;
    }
    const double alpha = battle_config().get_real(kSheerAlphaConfig, kSheerFallback) + level;
    std::shared_ptr<sheer_t> sheer;
    // Only the newest live sheer can be reused, as the loop breaks there even if its alpha doesn't
    // match. A reused sheer is shared, so its alpha stays in force until both callers let go.
    for (auto it = sheers_.rbegin(); it != sheers_.rend() && !sheer; ++it)
        if (auto live = it->lock()) {
            if (std::fabs(live->alpha - alpha) <= kSheerReuse) sheer = live;
            break;
        }
    if (!sheer) {
        sheer = std::make_shared<sheer_t>();
        sheer->viewer = shared_self();
        sheer->alpha = alpha;
    }
    sheers_.push_back(sheer);
    recompute_target_alpha();
    return std::make_shared<sheer_and_bokeh_t>(std::move(sheer), std::move(bokeh));
}

void balloon_viewer_t::recompute_target_alpha() {
    // Expired entries must go first, or back().lock() below could be null. The newest sheer still
    // held decides, not the lowest alpha.
    std::erase_if(sheers_, [](const std::weak_ptr<sheer_t>& sheer) { return sheer.expired(); });
    target_alpha_ = sheers_.empty() ? 1.0 : sheers_.back().lock()->alpha;
}

// Puts a new content on top and returns its holder with a raw pointer to it. Entries are erased
// only after their holder has expired, so the pointer is good just as long as the holder is kept.
balloon_viewer_t::handle_t balloon_viewer_t::open_content() {
    std::erase_if(contents_, [](const auto& entry) { return entry.second.holder.expired(); });
    // Serial 0 is skipped at wraparound because current_ uses 0 for no content. Keys start again
    // at 0 once the balloon is empty, so the serial, not the key, tells a new content from the one
    // on show.
    if (++serial_ == 0) ++serial_;
    auto holder = std::make_shared<int>(0);
    const std::int32_t key = contents_.empty() ? 0 : contents_.rbegin()->first + 1;
    content_t& content = contents_[key];
    content.holder = holder;
    content.serial = serial_;
    while (!holders_.empty() && holders_.back().expired()) holders_.pop_back();
    holders_.push_back(holder);
    return {std::move(holder), &content};
}

// Adds a part for each line and returns the row after the last. Split from row 5, the text a, LF,
// b/c lies at rows 5, 6 and 10 and returns 14. A handle without holder or content adds nothing and
// gives the row back.
std::int32_t balloon_viewer_t::add_text(const handle_t& handle, std::int32_t row,
                                        const text_t& text, bool split, bool outlined,
                                        std::int32_t align, double x) {
    if (!handle.holder || handle.content == nullptr) return row;
    const auto add = [&](text_t line, std::int32_t height) {
        auto part = std::make_shared<text_part_t>();
        part->x = x;
        part->row = row;
        part->align = align;
        part->text = std::move(line);
        part->height = height;
        part->outlined = outlined && align != 1;
        // The font is fixed as the text is added, so it must be on the stack before the call;
        // taking it off later doesn't change the part.
        if (!fonts.empty()) part->font = fonts.back();
        handle.content->parts.push_back(std::move(part));
        row += height;
    };
    if (!split) {
        add(text, kFullLine);
        return row;
    }
    for (auto& [line, bare_line_feed] : split_balloon_lines(text))
        add(std::move(line), bare_line_feed ? kBareLineFeed : kFullLine);
    return row;
}

std::int32_t balloon_viewer_t::add_text_left(const handle_t& handle, std::int32_t row,
                                             const text_t& text, bool split, bool outlined,
                                             double x) {
    return add_text(handle, row, text, split, outlined, -1, x);
}

std::int32_t balloon_viewer_t::add_text_right(const handle_t& handle, std::int32_t row,
                                              const text_t& text, bool split, double x) {
    return add_text(handle, row, text, split, false, 1, x);
}

void balloon_viewer_t::add_under_line(const handle_t& handle, std::int32_t row, float width,
                                      double x1, double x2) {
    if (!handle.holder || handle.content == nullptr) return;
    auto part = std::make_shared<under_line_part_t>();
    part->x1 = x1;
    part->x2 = x2;
    part->row = row;
    part->width = width;
    handle.content->parts.push_back(std::move(part));
}

// Trims from the newest end only: an expired content under a live one stays until it comes to the
// top or open_content clears it.
void balloon_viewer_t::drop_expired_contents() {
    while (!contents_.empty() && contents_.rbegin()->second.holder.expired())
        contents_.erase(std::prev(contents_.end()));
}

void balloon_viewer_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    if (!show_.expired()) {
        if (first_show_) {
            first_show_ = false;
            root->alpha = 1.0;
            box_->set_alpha(target_alpha_);
        } else if (box_->alpha != target_alpha_) {
            // At 2 per second, going from 1.0 to 0.5 takes 0.25 seconds. The min and max stop the
            // step exactly at the target, which ends the fade.
            const double step = kFadeRate * info.dt;
            box_->set_alpha(box_->alpha < target_alpha_
                                ? std::min(target_alpha_, box_->alpha + step)
                                : std::max(target_alpha_, box_->alpha - step));
        }
    }
    drop_expired_contents();
    if (contents_.empty()) {
        if (current_ != 0) {
            current_ = 0;
            countdown_ = kRebuildFrames;
        }
    } else if (contents_.rbegin()->second.serial != current_) {
        current_ = contents_.rbegin()->second.serial;
        countdown_ = kRebuildFrames;
    }
    // The old widgets stay until the count runs out, and a further change of content starts it
    // again. Parts are read only at this point, so one added to the same content afterwards isn't
    // drawn until the next rebuild.
    if (countdown_ > 0 && --countdown_ == 0) {
        drawables_t made;
        if (!contents_.empty())
            for (const auto& part : contents_.rbegin()->second.parts)
                part->make(*root, made, *this);
        drawables_ = std::move(made);
    }
}

}  // namespace vessik::camp
