// Plugin defaults and the paging of the paged lists.
#include "camp/lists/itemlike_plugin.h"

#include <algorithm>
#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/lists/itemlike_menu.h"
#include "data/data_io.h"
#include "data/records/text_table.h"
#include "ui/menu_buttons.h"

namespace vessik::camp {
namespace {

constexpr std::int32_t kOnePageCaption = 191;
constexpr std::int32_t kPagesCaption = 192;

}  // namespace

bool itemlike_plugin_t::balloon_with_bokeh() {
    return system->io_raw != nullptr && system->io_raw->in_battle();
}

// Only a positive code is passed back as -2 for the caller to deal with; 0 is refused with the
// buzz just like a negative one.
std::int32_t itemlike_plugin_t::decide_command(std::int32_t code, const inputter::state_t&,
                                               itemlike_menu_t&) {
    if (code > 0) return -2;
    app::shell_sound().play_system_sound("se003");
    return result::kStay;
}

// The other paging methods rely on the page_count left here, so this runs before turn or
// update_arrows is asked anything. With 23 entries, (23 + 9) / 10 gives 3 pages; a page of 5 is
// pulled back to 2 and the answer is {20, 23}.
std::pair<std::size_t, std::size_t> paged_item_plugin_t::page_range(std::size_t entries) {
    if (!paged) {
        page_count = 1;
        return {0, entries};
    }
    const auto count = static_cast<std::int32_t>((entries + kRowsPerPage - 1) / kRowsPerPage);
    // An empty list still counts as one page, which keeps the clamp's upper bound at 0 or more and
    // gives the range {0, 0}.
    page_count = std::max(1, count);
    page = std::clamp(page, 0, page_count - 1);
    const std::size_t first = static_cast<std::size_t>(page) * kRowsPerPage;
    return {std::min(first, entries), std::min(first + kRowsPerPage, entries)};
}

// On page 0 of 3, a step back goes to page 2, or stays on 0 with clamp. The answer tells that a
// direction was given, not that the page moved.
bool paged_item_plugin_t::turn(std::int32_t direction, bool clamp) {
    if (direction == 0) return false;
    const std::int32_t old = page;
    if (direction < 0)
        page = page > 0 ? page - 1 : (clamp ? 0 : page_count - 1);
    else
        page = page + 1 < page_count ? page + 1 : (clamp ? page_count - 1 : 0);
    // Skipping the rebuild when the page is unchanged covers a single page and a held key at
    // either end. If the owner is gone, the new page number is still kept.
    if (page != old)
        if (auto menu = owner.lock()) {
            // The rebuilt page keeps the cursor's row.
            menu->rebuild();
        }
    return true;
}

std::int32_t paged_item_plugin_t::rows(bool in_battle) const {
    if (!paged) return 15;
    return kRowsPerPage + (in_battle ? 0 : 1) + (extra_row ? 1 : 0);
}

std::string paged_item_plugin_t::caption() const {
    if (!paged) return {};
    // Both captions receive the same two numbers, so the text chosen has to take its arguments in
    // that order, as unsigned values.
    const std::string format =
        data::text_table().get(0, page_count > 1 ? kPagesCaption : kOnePageCaption).c_str();
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), static_cast<unsigned>(page + 1),
                  static_cast<unsigned>(page_count));
    return text;
}

void paged_item_plugin_t::update_arrows(widget::menu::menu_t& widget) const {
    using button_t = widget::menu::menu_t::aux_button_t;
    if (!paged || page_count < 2) return;
    // One storage object is handed to the traits of both buttons, so left and right share it.
    const auto storage = button_t::repeatable_traits_t::get_or_make({});
    button_t::build(widget, button_t::left, 0x402, 0x403, 0x404, std::nullopt, {}, nullptr,
                    std::make_unique<widget::menu::menu_t::left_traits_t>(storage));
    button_t::build(widget, button_t::right, 0x405, 0x406, 0x407, std::nullopt, {}, nullptr,
                    std::make_unique<widget::menu::menu_t::right_traits_t>(storage));
}

}  // namespace vessik::camp
