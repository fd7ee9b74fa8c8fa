// The camp caption strip: a few short right-aligned lines at the top right
// corner of the screen over a translucent dark band. Several owners post
// caption sets, each living as long as its owner holds the handle it gave;
// the strip shows the newest live set and removes itself once none is left.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::widget {
class font_text_t;
class gradation_box_t;
}  // namespace vessik::widget

namespace vessik::camp {

class system_t;

struct caption_cell_t {
    std::string text;
    std::int32_t width = 0;      // 0: skipped
    std::int32_t alignment = 1;  // -1 left, 0 centred, 1 right
};
// Laid out right to left: the last cell is the rightmost.
using caption_line_t = std::vector<caption_cell_t>;
// Line number (0, 1, 2 ...) to line.
using caption_set_t = std::map<std::int32_t, caption_line_t>;

class captions_i {
public:
    virtual ~captions_i() = default;
    // A one-line set: the text right-aligned.
    virtual void show_text(const std::string& text, std::shared_ptr<const void> handle,
                           bool replace) = 0;
    virtual void show_lines(const caption_set_t& set, std::shared_ptr<const void> handle,
                            bool replace) = 0;
    // replace drops every set posted before; otherwise expired sets go from
    // the back.
    virtual void take_lines(caption_set_t set, std::shared_ptr<const void> handle,
                            bool replace) = 0;
};

class captions_t : public captions_i, public advancer::node_t, public suicider::node_t {
public:
    // The line height and the strip's place (its right edge, 60 from the top).
    static constexpr std::int32_t kLineHeight = 20;
    static constexpr float kRight = 1280.0f;
    static constexpr float kTop = 60.0f;

    captions_t(const std::shared_ptr<captions_t>& self, system_t& system);
    ~captions_t() override;

    // The current strip; else, while a camp system exists, a new one for it;
    // else null.
    static std::shared_ptr<captions_t> get();

    void show_text(const std::string& text, std::shared_ptr<const void> handle,
                   bool replace) override;
    void show_lines(const caption_set_t& set, std::shared_ptr<const void> handle,
                    bool replace) override;
    void take_lines(caption_set_t set, std::shared_ptr<const void> handle, bool replace) override;
    // Drops expired sets from the back; lays out again when any went.
    void advance(const advance_info_t& info) override;

    const std::shared_ptr<draw::has_children_t>& root() const { return root_; }
    const std::shared_ptr<widget::gradation_box_t>& band() const { return band_; }
    const std::vector<std::shared_ptr<widget::font_text_t>>& cells() const { return cells_; }
    std::int32_t line_count() const { return line_count_; }

private:
    struct entry_t {
        caption_set_t set;
        std::weak_ptr<const void> handle;
    };

    void drop_expired_from_back();
    void layout();

    std::weak_ptr<captions_t> self_;
    std::shared_ptr<draw::has_children_t> root_;
    std::shared_ptr<widget::gradation_box_t> band_;
    std::vector<std::shared_ptr<widget::font_text_t>> cells_;
    std::vector<entry_t> entries_;
    std::int32_t line_count_ = 0;
    float top_ = 0;
};

}  // namespace vessik::camp
