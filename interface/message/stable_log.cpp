// The history view's menu, its cursor moves and its closing.
#include "interface/message/stable_log.h"

#include <limits>
#include <mutex>
#include <utility>

#include "audio_input/sound_by_name.h"
#include "core/any.h"
#include "core/scene_core.h"
#include "data/records/text_table.h"
#include "interface/message/log_text.h"
#include "ui/widgets.h"

namespace vessik::Interface {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kFontSize = 17;
constexpr float kWidth = 850.0f;
constexpr std::int32_t kVisibleRows = 20;
constexpr std::int32_t kRowPercent = 140;
constexpr std::uint32_t kTextColour = 0xffffffffu;
// The heading's format: one integer conversion takes the entry count.
constexpr std::int32_t kHeadingGroup = 0;
constexpr std::int32_t kHeadingText = 18;
constexpr std::int64_t kCloseValue = 2;

// Up and down step one row, keeping the cursor's place on screen so that the
// list scrolls under it, and stop at the ends where the grid's own moves
// would wrap; every other input goes on as it is.
std::int32_t history_input(menu2::CMenu2& grid, std::int32_t code, bool, bool, bool now) {
    if (now || (code != menu2::kInputUp && code != menu2::kInputDown)) return 0;
    std::lock_guard lock(menu2::GetCriticalSection());
    if (code == menu2::kInputUp)
        grid.MoveUp(1, /*warp=*/false, /*keep_place=*/true, /*stuck_scroll=*/false);
    else
        grid.MoveDown(1, /*warp=*/false, /*keep_place=*/true, /*stuck_scroll=*/false);
    return -1;
}

}  // namespace

stable_log_t::stable_log_t(std::function<void()> on_close) : on_close_(std::move(on_close)) {}

void stable_log_t::on_suicide(bool by_teardown) {
    if (!by_teardown && on_close_) on_close_();
}

std::weak_ptr<stable_log_t> open_stable_log(core::core_t& owner,
                                            const std::vector<cockpit_t::history_entry_t>& entries,
                                            std::int32_t initial_row,
                                            std::function<void()> on_close) {
    if (entries.empty()) return {};
    auto view = std::make_shared<stable_log_t>(std::move(on_close));
    widget::menu::options().item_outline = 0xff000000u;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    view->menu_ = std::make_shared<menu_t>(kStableLogInputPriority, kFontSize,
                                           /*two_columns=*/false, kNaN, kNaN, kWidth, kVisibleRows,
                                           /*horizontal=*/0, /*vertical=*/0);
    menu_t& menu = *view->menu_;
    menu.set_priority_id(kStableLogDrawOrder);
    menu.set_depth(1.0f);

    const std::string format = data::text_table().get(kHeadingGroup, kHeadingText).c_str();
    menu.add_heading(format_count(format, static_cast<std::int64_t>(entries.size())), kTextColour);
    // The texts keep their markup; every entry is a row the cursor reaches.
    for (const cockpit_t::history_entry_t& entry : entries)
        menu.add_item(menu_t::item_t(0, entry.text.c_str(), kTextColour, {}),
                      menu_t::item_t(0, "", {}), {});

    menu.row_percent = kRowPercent;
    // Row 0 is the heading, which the cursor skips onto the first entry.
    menu.pending_cursor_row = initial_row > 0 ? 0 : -1;
    menu.grid().decide_anywhere = true;
    menu.add_close_button(any::CAny::Int64(kCloseValue));
    menu.grid().SetCursorAppearance(nullptr);
    menu.skip_first_placement();
    menu.input_filter = history_input;
    stable_log_t* raw = view.get();
    menu.on_cancel = [raw](const inputter::state_t& state, menu_t::item_t*, const any::CAny*,
                           bool) {
        PlaySoundByName("se002", 1.0f);
        state.consume();
        node_suicide(raw);
        return true;
    };
    // The view takes the keys from the widgets behind it.
    menu.activate();
    owner.draw_tree().add(view->menu_);
    owner.inputters().add(view->menu_);
    suicider::attach(owner.suicide_list(), view);
    return view;
}

}  // namespace vessik::Interface
