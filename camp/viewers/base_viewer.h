// The viewers: what the camp shows beside its menus (the status panel, the
// money and youkon panels, the help balloon). A viewer owns one subtree of
// the camp system's draw tree from its making to its end; one with nothing
// to show holds no text widgets. The framed panels place their texts in a
// frame through the text operations of base_status_viewer_t.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/basic_string.h"
#include "core/node.h"
#include "ui/font_text.h"

namespace vessik::camp {

class system_t;

class base_viewer_t {
public:
    using parts_t = std::vector<std::shared_ptr<const void>>;

    // Draw priorities of the viewer roots.
    static constexpr std::int32_t kBalloonPriority = 0x7fff8010;
    static constexpr std::int32_t kPanelPriority = 0x7fff8013;
    static constexpr std::int32_t kShortcutPriority = 0x7fff8014;

    // Made through the pre-shared factory; the root joins the system's draw
    // tree as a weak entry, so that it leaves the screen with the viewer.
    base_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system,
                  std::int32_t priority);
    virtual ~base_viewer_t();
    base_viewer_t(const base_viewer_t&) = delete;
    base_viewer_t& operator=(const base_viewer_t&) = delete;

    std::weak_ptr<base_viewer_t> weak_self() const { return self_; }

    std::shared_ptr<draw::has_children_t> root;
    // Owns the viewer's draw nodes and widgets; the first is the root.
    parts_t parts;
    system_t* system;  // not owned: the system owns the viewer

private:
    std::weak_ptr<base_viewer_t> self_;
};

// A framed panel: its root is moved to the rectangle's top left and holds
// a frame box over it; texts are placed in root coordinates.
class base_status_viewer_t : public base_viewer_t {
public:
    using text_ptr = std::shared_ptr<widget::font_text_t>;
    using point_t = std::pair<float, float>;
    // left, top, right, bottom in screen pixels.
    struct rect_t {
        float left, top, right, bottom;
    };

    // Without width and height there is no frame and no translation.
    base_status_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system,
                         const rect_t& rect);

    // Each adds a size-20 outlined white text at the position under the
    // root, owned by `owner` (the caller's own list or parts): centred,
    // left edge (_left) or right edge (_right) at the position. Formats are
    // printf formats printed into 4096 bytes at most; _id takes the text
    // of that id (group 0) as the text or the format, empty when absent.
    text_ptr add_text(parts_t& owner, point_t position);
    text_ptr add_text(parts_t& owner, point_t position, const basic_string_t<char>& text);
    text_ptr add_text_left(parts_t& owner, point_t position, const basic_string_t<char>& text);
    text_ptr add_text_id_left(parts_t& owner, point_t position, std::int32_t id);
    text_ptr add_number_right(parts_t& owner, point_t position, std::int32_t value);
    text_ptr add_format(parts_t& owner, point_t position, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    text_ptr add_format_left(parts_t& owner, point_t position, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    text_ptr add_format_right(parts_t& owner, point_t position, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    text_ptr add_format_id(parts_t& owner, point_t position, std::int32_t id, ...);
    text_ptr add_format_id_left(parts_t& owner, point_t position, std::int32_t id, ...);
    text_ptr add_format_id_right(parts_t& owner, point_t position, std::int32_t id, ...);

    float width;

private:
    text_ptr make_text(parts_t& owner, point_t position, int alignment, const char* text);
    text_ptr make_formatted(parts_t& owner, point_t position, int alignment, const char* format,
                            va_list arguments);
};

}  // namespace vessik::camp
