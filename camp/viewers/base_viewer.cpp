// The viewer base and the framed panels' text operations.
#include "camp/viewers/base_viewer.h"

#include <cstdarg>
#include <cstdio>

#include "camp/core/system.h"
#include "data/records/text_table.h"
#include "ui/boxes.h"

namespace vessik::camp {
namespace {

// Puts a viewer's subtree into the camp's draw tree and gives framed panels one way to place text
// in it. The base constructor makes the root and adds it to the system's draw tree; the destructor
// lets go of all the viewer holds. In a framed panel each text call ends in make_text, which hangs
// a widget under the root and pushes it to the list the caller names. The printf-like calls pass
// through make_formatted first, which prints into a stack buffer. The caller must keep its list
// for as long as the text should stay on screen.
constexpr std::int32_t kTextSize = 20;
constexpr std::int32_t kOutline = 2;
// The terminator counts too, so the longest printed text is 4095 bytes.
constexpr std::size_t kFormatBuffer = 4096;
// The camp's fixed texts.
constexpr std::int32_t kTextGroup = 0;

const char* text_of(std::int32_t id) {
    return data::text_table().get(kTextGroup, id).c_str();
}

}  // namespace

// The parameter system hides the member of the same name: the body uses the reference, the member
// keeps the address.
base_viewer_t::base_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system,
                             std::int32_t priority)
    : root(std::make_shared<draw::has_children_t>()), system(&system), self_(self) {
    root->set_priority_id(priority);
    parts.push_back(root);
    system.draw_tree().add(root);
}

// Runs after the derived viewer's own members are gone. The loop lets go of the parts from first
// to last. The root is the first part, but the root member still holds it, so the viewer's last
// reference to it goes after those to the widgets.
base_viewer_t::~base_viewer_t() {
    for (auto& part : parts) part.reset();
    parts.clear();
    root.reset();
}

base_status_viewer_t::base_status_viewer_t(const std::shared_ptr<base_viewer_t>& self,
                                           system_t& system, const rect_t& rect)
    : base_viewer_t(self, system, kPanelPriority), width(rect.right - rect.left) {
    const float height = rect.bottom - rect.top;
    // One positive side is enough for a frame. With left 100, top 50, right 400 and bottom 90 the
    // root moves to (100, 50) and the frame is 300 by 40 at (0, 0), because it is a child of the
    // moved root.
    if (width > 0 || height > 0) {
        root->bone = draw::make_translation(rect.left, rect.top);
        auto frame = std::make_shared<widget::frame_box_t>(widget::rect_t{0, 0, width, height});
        root->children.add(frame);
        parts.push_back(std::move(frame));
    }
}

// A null text skips set_text and leaves the widget for the caller to fill, while an empty string
// is still set. set_align gets the widget's own vertical value back, so that only the horizontal
// alignment is chosen here.
base_status_viewer_t::text_ptr base_status_viewer_t::make_text(parts_t& owner, point_t position,
                                                               int alignment, const char* text) {
    auto widget = std::make_shared<widget::font_text_t>(kTextSize, position.first, position.second,
                                                        0xffffffffu, 1.0);
    widget->effect_kind = kOutline;
    widget->effect_colour = 0xff000000u;
    root->children.add(widget);
    owner.push_back(widget);
    if (text != nullptr) widget->set_text(text);
    widget->set_align(alignment, widget->vertical);
    return widget;
}

base_status_viewer_t::text_ptr base_status_viewer_t::make_formatted(parts_t& owner,
                                                                    point_t position, int alignment,
                                                                    const char* format,
                                                                    va_list arguments) {
    char buffer[kFormatBuffer];
    // Keeps the buffer a valid empty string when format is null.
    buffer[0] = '\0';
    if (format != nullptr) std::vsnprintf(buffer, sizeof buffer, format, arguments);
    return make_text(owner, position, alignment, buffer);
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_text(parts_t& owner, point_t position) {
    return make_text(owner, position, 0, nullptr);
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_text(parts_t& owner, point_t position,
                                                              const basic_string_t<char>& text) {
    return make_text(owner, position, 0, text.c_str());
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_text_left(
    parts_t& owner, point_t position, const basic_string_t<char>& text) {
    return make_text(owner, position, -1, text.c_str());
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_text_id_left(parts_t& owner,
                                                                      point_t position,
                                                                      std::int32_t id) {
    return make_text(owner, position, -1, text_of(id));
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_number_right(parts_t& owner,
                                                                      point_t position,
                                                                      std::int32_t value) {
    return add_format_right(owner, position, "%d", value);
}

// A macro because va_start has to stand in the variadic function itself. It relies on that
// function naming its parameters owner, position and last, with last right before the dots.
#define SOLVENK_FORMAT_BODY(alignment, format)                                       \
    va_list arguments;                                                               \
    va_start(arguments, last);                                                       \
    text_ptr widget = make_formatted(owner, position, alignment, format, arguments); \
    va_end(arguments);                                                               \
    return widget

base_status_viewer_t::text_ptr base_status_viewer_t::add_format(parts_t& owner, point_t position,
                                                                const char* last, ...) {
    SOLVENK_FORMAT_BODY(0, last);
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_format_left(parts_t& owner,
                                                                     point_t position,
                                                                     const char* last, ...) {
    SOLVENK_FORMAT_BODY(-1, last);
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_format_right(parts_t& owner,
                                                                      point_t position,
                                                                      const char* last, ...) {
    SOLVENK_FORMAT_BODY(1, last);
}

// The format comes from the text table, so the compiler cannot check the arguments: their number
// and types must fit the text of that id. The id also serves as the anchor for va_start.
base_status_viewer_t::text_ptr base_status_viewer_t::add_format_id(parts_t& owner, point_t position,
                                                                   std::int32_t last, ...) {
    SOLVENK_FORMAT_BODY(0, text_of(last));
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_format_id_left(parts_t& owner,
                                                                        point_t position,
                                                                        std::int32_t last, ...) {
    SOLVENK_FORMAT_BODY(-1, text_of(last));
}

base_status_viewer_t::text_ptr base_status_viewer_t::add_format_id_right(parts_t& owner,
                                                                         point_t position,
                                                                         std::int32_t last, ...) {
    SOLVENK_FORMAT_BODY(1, text_of(last));
}

#undef SOLVENK_FORMAT_BODY

}  // namespace vessik::camp
