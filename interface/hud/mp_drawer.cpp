// The MP panel's pips, number and flashes.
#include "interface/hud/mp_drawer.h"

#include <algorithm>
#include <cmath>

#include "core/scene_core.h"
#include "core/suicider.h"
#include "ui/image_text.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

// Keeps a row of pip widgets and a number in step with a stored MP and capacity. The constructor
// and set clamp both values and hand the MP to value_, whose shown figure advance then moves and
// prints. A change of either value throws the pips away and builds them anew, while update_loss
// only repaints the alpha of those present. Flashes live apart from the pips as objects held by
// the core's suicide list, so a rebuild does not disturb them.
constexpr std::int32_t kBackgroundImage = 1101;
constexpr std::int32_t kEmptyPip = 1003;
constexpr std::int32_t kFullPip = 1004;
constexpr std::int32_t kNumberFont = 11;

// A full pip over a pip of the panel that swells to four times its size and
// fades out.
class flasher_t : public advancer::node_t,
                  public suicider::node_t,
                  public std::enable_shared_from_this<flasher_t> {
public:
    flasher_t(core::core_t& core, float x, float y)
        : core_(&core), image_(std::make_shared<widget::image_box_t>(kFullPip, x, y, 1.0, 1.0f)) {}

    void advance(const advance_info_t& info) override {
        if (!info.advancing) return;
        time_ += info.dt;
        if (time_ >= mp_drawer_t::kFlashSeconds) {
            // The list holds the last owner: keep it until the core's next
            // pass, as the flash is still inside its own advance.
            core_->defer_release(shared_from_this());
            node_suicide(this);
            return;
        }
        // The square root makes the flash fast at first and slow at its end: at 0.1875 s, a
        // quarter of the time, q is already 0.5, which gives scale 2.5 and alpha 0.5.
        const double q = std::sqrt(time_ / mp_drawer_t::kFlashSeconds);
        const auto scale = static_cast<float>(1.0 + 3.0 * q);
        image_->set_scale(scale, scale);
        image_->set_alpha(1.0 - q);
    }

    const std::shared_ptr<widget::image_box_t>& image() const { return image_; }

private:
    core::core_t* core_;
    double time_ = 0.0;
    std::shared_ptr<widget::image_box_t> image_;
};

}  // namespace

mp_drawer_t::mp_drawer_t(const std::shared_ptr<mp_drawer_t>& self, core::core_t& core,
                         std::int32_t mp, std::int32_t capacity, bool visible)
    : widgets_drawer_t(self, core, kMpDrawOrder),
      background_(std::make_shared<widget::image_box_t>(kBackgroundImage, 0.0f, 0.0f, 0.0, 1.0f)),
      number_(std::make_shared<widget::image_text_t>(kNumberFont, 82.0f, 23.0f, 0.0, 1.0f)) {
    bone = draw::make_translation(kX, kY);
    children.add(background_);
    children.add(number_);
    // This pointer shares ownership with self but points at the advancer base; the list takes it
    // as a weak entry, so it does not keep the panel alive.
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
    // Capacity is floored first because std::clamp needs an upper bound not below the lower one.
    // MP 7 of capacity 5 is stored as 5, and a negative capacity gives 0 of 0.
    capacity_ = std::max(capacity, 0);
    mp_ = std::clamp(mp, 0, capacity_);
    value_.set(mp_, /*immediate=*/true);
    if (!visible) return;
    number_->set_number(static_cast<std::uint32_t>(mp_)).set_alpha(loss_level);
    rebuild_pips();
}

mp_drawer_t::~mp_drawer_t() = default;

// Even pips form the upper row and odd ones the lower, 11 to the right and 12 down, and each pair
// moves on by 22. Pip 5 lands at x = 2 × 22 + 109 + 11 = 164, y = 12 + 9 = 21.
mp_drawer_t::pip_place_t mp_drawer_t::pip_place(std::int32_t i) {
    return {static_cast<float>((i / 2) * 22 + 109 + (i % 2) * 11),
            static_cast<float>((i % 2) * 12 + 9)};
}

void mp_drawer_t::set(std::int32_t mp, std::int32_t capacity, bool immediate) {
    const std::int32_t new_capacity = std::max(capacity, 0);
    const std::int32_t new_mp = std::clamp(mp, 0, new_capacity);
    // Compared before the fields are overwritten below; afterwards the difference would be lost
    // and the pips would stay stale.
    const bool changed = new_capacity != capacity_ || new_mp != mp_;
    capacity_ = new_capacity;
    mp_ = new_mp;
    if (value_.set(mp_, immediate))
        number_->set_number(static_cast<std::uint32_t>(mp_)).set_alpha(loss_level);
    if (changed) rebuild_pips();
}

void mp_drawer_t::rebuild_pips() {
    // The background is created with alpha 0 and first appears here; unlike the pips, it does not
    // take loss_level.
    background_->set_alpha(1.0);
    pips_.clear();  // the children's entries expire with them
    for (std::int32_t i = 0; i < capacity_; ++i) {
        const pip_place_t at = pip_place(i);
        auto pip = std::make_shared<widget::image_box_t>(i < mp_ ? kFullPip : kEmptyPip, at.x, at.y,
                                                         loss_level, 1.0f);
        children.add(pip);
        pips_.push_back(std::move(pip));
    }
}

// The place comes from arithmetic alone, so no pip widget is needed. The local pointer keeps the
// flash alive until the suicide list takes it over in the last line.
void mp_drawer_t::mp_flash(std::int32_t pip, core::core_t& core) {
    const pip_place_t at = pip_place(pip);
    auto flasher = std::make_shared<flasher_t>(core, at.x, at.y);
    children.add(flasher->image());
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(flasher));
    suicider::attach(core.suicide_list(), flasher);
}

void mp_drawer_t::update_loss() {
    for (const auto& pip : pips_) pip->set_alpha(loss_level);
    number_->set_alpha(loss_level);
}

void mp_drawer_t::advance(const advance_info_t& info) {
    // The cast drops the fraction of the chasing value, so 12.8 is printed as 12.
    if (info.advancing && value_.step(info.dt))
        number_->set_number(static_cast<std::uint32_t>(static_cast<std::int32_t>(value_.shown)));
}

}  // namespace vessik::Interface
