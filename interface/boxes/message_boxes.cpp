// The notice and question boxes: their rows, handlers and closing sounds.
#include "interface/boxes/message_boxes.h"

#include <cmath>
#include <limits>
#include <utility>

#include "audio_input/sound_by_name.h"
#include "core/any.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "data/keys/key_input.h"
#include "data/records/text_table.h"
#include "platform/win/code_page.h"
#include "ui/widgets.h"

namespace vessik::Interface {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kFontSize = 25;
constexpr std::uint32_t kRowColour = 0xffffffffu;
constexpr std::uint32_t kHeadingColour = 0xff00ffffu;
// Item flags before the menu adds its alignment: a line is neither chosen
// nor reached by the cursor.
constexpr std::int32_t kLineFlags = 0x1a;
constexpr std::int32_t kPlusLineFlags = 0x41a;
constexpr std::int32_t kYesText = 1;
constexpr std::int32_t kNoText = 2;
constexpr int kKeyYes = 0x59;
constexpr int kKeyNo = 0x4e;

// A single-column menu of automatic width and row count at the screen
// centre, its rows' outline colour black.
std::shared_ptr<menu_t> make_msgbox_menu() {
    widget::menu::options().item_outline = 0xff000000u;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    auto menu = std::make_shared<menu_t>(kMsgboxInputPriority, kFontSize, /*two_columns=*/false,
                                         kNaN, kNaN, /*width=*/kNaN, /*visible_rows=*/-1,
                                         /*horizontal=*/0, /*vertical=*/0);
    menu->set_icon_image(kMsgboxIconSheet);
    return menu;
}

void show(const std::shared_ptr<menu_t>& menu) {
    menu->set_priority_id(kMsgboxDrawOrder);
    menu->set_depth(1.0f);
    menu->activate();
}

void attach_to(core::core_t& owner, const std::shared_ptr<menu_t>& menu,
               std::shared_ptr<suicider::node_t> box) {
    owner.draw_tree().add(menu);
    owner.inputters().add(menu);
    suicider::attach(owner.suicide_list(), std::move(box));
}

// The input that closed the box counts as used, so that nothing behind the
// box acts on it in the same step; then the box removes itself.
bool close(suicider::node_t* box, const inputter::state_t& state) {
    state.consume();
    node_suicide(box);
    return true;
}

bool is_yes_value(const any::CAny* value) {
    if (value == nullptr) return false;
    if (value->kind() == any::CAny::kInt64)
        return static_cast<std::uint32_t>(value->AsInt64()) != 0;
    if (value->kind() == any::CAny::kUint64)
        return static_cast<std::uint32_t>(value->AsUint64()) != 0;
    return false;
}

}  // namespace

std::vector<std::string> notice_lines(const std::string& text) {
    // Lines end at LF; a double-byte character never holds that byte, but
    // the walk steps over whole characters all the same. A lead byte before
    // a line feed is a broken character: the line still ends there.
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') {
            std::size_t end = at;
            if (end > begin && text[end - 1] == '\r') --end;
            lines.push_back(text.substr(begin, end - begin));
            begin = ++at;
        } else {
            const bool pair =
                win::IsLeadByte932(byte) && at + 1 < text.size() && text[at + 1] != '\n';
            at += pair ? 2 : 1;
        }
    }
    if (begin < text.size()) lines.push_back(text.substr(begin));
    return lines;
}

notice_msgbox_t::notice_msgbox_t(std::function<void()> on_close) : on_close_(std::move(on_close)) {}

void notice_msgbox_t::add_line(const std::string& line) {
    // A leading "+" marks a centred line. The byte is never the first of a
    // double-byte character in code page 932, so a line led by one is plain.
    if (!line.empty() && line[0] == '+')
        menu_->add_text_item(0, line.substr(1), {}, kRowColour, kPlusLineFlags);
    else
        menu_->add_text_item(-1, line, {}, kRowColour, kLineFlags);
}

void notice_msgbox_t::on_suicide(bool by_teardown) {
    if (by_teardown) return;
    PlaySoundByName(confirmed ? "se001" : "se002", 1.0f);
    if (on_close_) on_close_();
}

std::weak_ptr<notice_msgbox_t> open_notice_msgbox(core::core_t& owner,
                                                  const std::optional<std::string>& text,
                                                  std::function<void()> on_close, float x_offset) {
    auto box = std::make_shared<notice_msgbox_t>(std::move(on_close));
    if (!text) return box;
    box->menu_ = make_msgbox_menu();
    for (const std::string& line : notice_lines(*text)) box->add_line(line);

    menu_t& menu = *box->menu_;
    show(box->menu_);
    menu.skip_first_placement();
    menu.pending_cursor_row = -1;
    // Every decide input confirms, whichever row is under the cursor.
    menu.grid().decide_anywhere = true;
    menu.grid().SetCursorAppearance(nullptr);
    if (x_offset != 0.0f) menu.move_to(std::nearbyint(x_offset * 640.0f + menu.x()), menu.y());

    notice_msgbox_t* raw = box.get();
    menu.on_decide = [raw](const inputter::state_t& state, menu_t::item_t*, const any::CAny*,
                           bool) {
        raw->confirmed = true;
        return close(raw, state);
    };
    menu.on_cancel = [raw](const inputter::state_t& state, menu_t::item_t*, const any::CAny*,
                           bool) { return close(raw, state); };
    attach_to(owner, box->menu_, box);
    return box;
}

query_msgbox_t::query_msgbox_t(bool default_yes, std::function<void(bool)> on_close)
    : default_yes(default_yes), on_close_(std::move(on_close)) {}

void query_msgbox_t::on_suicide(bool by_teardown) {
    if (by_teardown) return;
    PlaySoundByName(answer ? "se001" : "se002", 1.0f);
    if (on_close_) on_close_(answer);
}

std::weak_ptr<query_msgbox_t> open_query_msgbox(core::core_t& owner, const std::string& question,
                                                const std::optional<std::string>& yes_text,
                                                std::function<void(bool)> on_close,
                                                bool default_yes) {
    auto box = std::make_shared<query_msgbox_t>(default_yes, std::move(on_close));
    box->menu_ = make_msgbox_menu();
    menu_t& menu = *box->menu_;
    data::text_table_t& texts = data::text_table();
    menu.add_heading(question, kHeadingColour);
    menu.add_text_item(0, yes_text ? *yes_text : std::string(texts.get(0, kYesText).c_str()),
                       any::CAny::Int64(1), kRowColour, 0);
    menu.add_text_item(0, texts.get(0, kNoText).c_str(), {}, kRowColour, 0);

    show(box->menu_);
    // Rows: the heading (0), yes (1), no (2).
    menu.pending_cursor_row = default_yes ? 1 : 2;

    query_msgbox_t* raw = box.get();
    menu.on_cancel = [raw](const inputter::state_t& state, menu_t::item_t*, const any::CAny*,
                           bool) { return close(raw, state); };
    menu.on_decide = [raw](const inputter::state_t& state, menu_t::item_t*, const any::CAny* value,
                           bool) {
        if (is_yes_value(value)) raw->answer = true;
        return close(raw, state);
    };
    // Y decides the row under the cursor and N cancels, while no other
    // widget is in front of the box.
    menu_t* widget = box->menu_.get();
    menu.grid().on_advance = [widget](menu2::CMenu2& grid, double) {
        const bool yes = data::key_pressed(kKeyYes);
        const bool no = data::key_pressed(kKeyNo);
        if (!yes && !no) return;
        if (menu2::CWidgets::GetInstance().Top() != &grid) return;
        widget->post_input(yes ? menu2::kInputDecide : menu2::kInputCancel);
    };
    attach_to(owner, box->menu_, box);
    return box;
}

}  // namespace vessik::Interface
