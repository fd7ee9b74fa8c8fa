// The two modal boxes over the battle and the camp: a notice that shows lines
// of text until the player confirms or cancels it, and a yes/no question.
// Both are widget menus in their owner core's draw and input lists, owned by
// its suicide list until they close; closing plays "se001" (confirmed, yes)
// or "se002" (cancelled, no) and then calls the caller's on-close function.
// A box torn down with its core plays nothing and calls nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/suicider.h"
#include "interface/boxes/has_menu.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

// Draw priority of both boxes; their menus draw at depth 1.0.
inline constexpr int kMsgboxDrawOrder = 0x7fffff83;
inline constexpr int kMsgboxInputPriority = static_cast<int>(0x80000003u);
// The inline icon sheet of the boxes' rows.
inline constexpr const char* kMsgboxIconSheet = "battle\\bt_icons16";

class notice_msgbox_t final : public suicider::node_t,
                              public has_menu_t,
                              public suicider::has_on_suicide {
public:
    // Use open_notice_msgbox.
    explicit notice_msgbox_t(std::function<void()> on_close);
    void on_suicide(bool by_teardown) override;

    bool confirmed = false;

private:
    friend std::weak_ptr<notice_msgbox_t> open_notice_msgbox(core::core_t&,
                                                             const std::optional<std::string>&,
                                                             std::function<void()>, float);
    void add_line(const std::string& line);

    std::function<void()> on_close_;
};

class query_msgbox_t final : public suicider::node_t,
                             public has_menu_t,
                             public suicider::has_on_suicide {
public:
    // Use open_query_msgbox.
    query_msgbox_t(bool default_yes, std::function<void(bool)> on_close);
    void on_suicide(bool by_teardown) override;

    const bool default_yes;
    // True once a row with a non-zero integer value (the yes row) was chosen.
    bool answer = false;

private:
    friend std::weak_ptr<query_msgbox_t> open_query_msgbox(core::core_t&, const std::string&,
                                                           const std::optional<std::string>&,
                                                           std::function<void(bool)>, bool);
    std::function<void(bool)> on_close_;
};

// The rows of a notice's text: CR LF or LF ends a line, stepping over
// double-byte characters of code page 932 whole; the text after the last line
// feed is a row when not empty.
std::vector<std::string> notice_lines(const std::string& text);

// One row per line of `text` (CR LF or LF ends a line; the text after the last
// line feed is a row when not empty). An absent text makes a box without a
// menu that nothing keeps: the returned pointer is empty. `x_offset` moves the
// box by x_offset x 640 design pixels from the screen centre.
std::weak_ptr<notice_msgbox_t> open_notice_msgbox(core::core_t& owner,
                                                  const std::optional<std::string>& text,
                                                  std::function<void()> on_close,
                                                  float x_offset = 0.0f);

// The question as heading, then a yes row (`yes_text`, or the text table's
// text 1 of group 0 when absent) and a no row (text 2). The cursor starts on
// the yes row when `default_yes` is true, on the no row otherwise. The keys Y
// and N decide and cancel while the box is the front widget.
std::weak_ptr<query_msgbox_t> open_query_msgbox(core::core_t& owner, const std::string& question,
                                                const std::optional<std::string>& yes_text,
                                                std::function<void(bool)> on_close,
                                                bool default_yes);

}  // namespace vessik::Interface
