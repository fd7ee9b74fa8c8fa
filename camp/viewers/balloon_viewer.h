// The camp's help balloon: one framed text box near the bottom of the
// screen describing whatever a camp menu points at. Menus open content
// entries and fill them with text and under-line parts; the balloon shows
// the newest entry still held, two advancing frames after the newest entry
// changed, and only while someone holds a show handle. Menus may also ask
// for translucency (a sheer) and a blurred backdrop (a bokeh) while they
// live.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camp/viewers/base_viewer.h"
#include "core/advance_info.h"
#include "core/basic_string.h"
#include "data/items/item.h"
#include "data/records/skill_record.h"
#include "data/save/save_record.h"

class D3DFont_UserIcon;

namespace vessik::widget {
class balloon_box_t;
}

namespace vessik::camp {

class balloon_viewer_t : public base_viewer_t, public advancer::node_t {
public:
    using text_t = basic_string_t<char>;
    using drawables_t = std::vector<std::shared_ptr<const void>>;

    // The balloon's place and size on the 1280 x 720 layout.
    static constexpr float kX = 192;
    static constexpr float kY = 560;
    static constexpr float kWidth = 896;
    static constexpr float kHeight = 144;
    // The image record of the inline icons of its texts.
    static constexpr std::int32_t kIconImage = 1013;
    // The colour under-lines are drawn in.
    static constexpr std::uint32_t kUnderLineColour = 0xFF4937ECu;

    class part_t {
    public:
        virtual ~part_t() = default;
        // Makes the part's widgets under root, owned by out.
        virtual void make(draw::has_children_t& root, drawables_t& out,
                          const balloon_viewer_t& viewer) const = 0;
    };
    // x in units of 10 pixels, row in rows of 7 pixels.
    struct text_part_t final : part_t {
        double x = 0;
        std::int32_t row = 0;
        std::int32_t align = -1;  // -1 left edge at x, 1 right edge
        text_t text;
        std::int32_t height = 4;  // rows taken
        std::uint32_t edge_colour = 0xFF000000u;
        bool outlined = false;
        std::shared_ptr<D3DFont_UserIcon> font;
        void make(draw::has_children_t& root, drawables_t& out,
                  const balloon_viewer_t& viewer) const override;
    };
    struct under_line_part_t final : part_t {
        double x1 = 0, x2 = 0;
        std::int32_t row = 0;
        float width = 1;
        std::uint32_t colour = kUnderLineColour;
        void make(draw::has_children_t& root, drawables_t& out,
                  const balloon_viewer_t& viewer) const override;
    };
    // A translucency request: the box moves to the newest live one's alpha.
    struct sheer_t {
        std::weak_ptr<balloon_viewer_t> viewer;
        double alpha = 1.0;
        ~sheer_t();
    };
    // The blurred backdrop under the box while one lives.
    struct bokeh_t {
        std::weak_ptr<widget::balloon_box_t> box;
        ~bokeh_t();
    };
    using sheer_and_bokeh_t = std::pair<std::shared_ptr<sheer_t>, std::shared_ptr<bokeh_t>>;

    struct content_t {
        std::vector<std::shared_ptr<part_t>> parts;
        std::weak_ptr<const void> holder;
        std::uint32_t serial = 0;
    };
    // What a menu keeps while its row has the cursor: the holder keeps the
    // content alive.
    struct handle_t {
        std::shared_ptr<const void> holder;
        content_t* content = nullptr;
    };

    balloon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system);
    ~balloon_viewer_t() override;

    // The balloon shows while a handle lives.
    std::shared_ptr<const void> show();
    // level 0 or 1 adds to the configured translucency.
    std::shared_ptr<sheer_and_bokeh_t> sheer_and_bokeh(std::int32_t level);
    handle_t open_content();
    // Each answers the row below the added text (row itself when the
    // content is gone). split cuts the text at line ends and slashes; a
    // line ended by a bare line feed takes 1 row, every other one 4.
    std::int32_t add_text_left(const handle_t& handle, std::int32_t row, const text_t& text,
                               bool split, bool outlined, double x);
    std::int32_t add_text_right(const handle_t& handle, std::int32_t row, const text_t& text,
                                bool split, double x);
    void add_under_line(const handle_t& handle, std::int32_t row, float width, double x1,
                        double x2);

    // The entry builders: each opens a content, fills it and hands back
    // its handle. A caption: the text of a command or option code and its
    // help (variant 1) below it.
    handle_t make_caption(std::int32_t code);
    handle_t make_text_entry(const text_t& heading, const text_t& body, bool heading_outlined,
                             bool body_outlined);
    // A belongings command row applied to an item: the command's texts,
    // then what the command does with that kind of item.
    handle_t make_command_entry(std::int32_t code, const data::item_t& item);
    // An item with an optional previewed change of its modifier and an
    // optional footer text (0: none).
    handle_t make_item_entry(const data::item_t& item, std::int32_t change, std::int32_t footer);
    // A valet's page. youkon.values (null: none) are changes to the
    // valet's youkon values, index (1 to 3, 4 none) and change the single
    // change being previewed; with given set the values replace them.
    struct youkon_arg_t {
        const std::int32_t* values = nullptr;
        std::int32_t index = 4;
        std::int32_t change = 0;
        bool given = false;
    };
    struct youriki_arg_t {
        std::int32_t rank_change = 0;
        std::int32_t point_change = 0;
        bool present = false;
    };
    // kind: the block under-lined: 1 level, 2 youkon, 3 youriki, 0 none.
    handle_t make_valet_entry(std::int32_t valet, std::int32_t level_change, bool level_preview,
                              const data::shortcut_entry_t* note_key, bool figure,
                              const youkon_arg_t& youkon, const youriki_arg_t& youriki,
                              std::int32_t kind);
    handle_t show_valet(std::int32_t valet, std::int32_t kind);
    handle_t show_valet_plain(std::int32_t valet);
    handle_t show_valet_noted(std::int32_t valet, const data::shortcut_entry_t& note_key);
    handle_t show_valet_levels(std::int32_t valet, std::int32_t level_change, std::int32_t kind);
    handle_t show_valet_rank(std::int32_t valet, std::int32_t rank_change, std::int32_t kind);
    handle_t show_valet_youkon_change(std::int32_t valet, const std::int32_t* changes,
                                      std::int32_t index, std::int32_t change);
    handle_t show_valet_youkon_values(std::int32_t valet, const std::int32_t* values,
                                      std::int32_t kind);
    // A skill, with the shortcut key of its row; record may be null.
    handle_t make_skill_entry(std::int32_t skill, const data::shortcut_entry_t& key,
                              const info::skillinf_t& record);
    // The shortcut slots holding key ("1, 3, 0"), in text 134; empty when
    // none holds it or the player is not the one who keeps shortcuts.
    text_t shortcut_note(const data::shortcut_entry_t& key) const;

    void advance(const advance_info_t& info) override;

    widget::balloon_box_t& box() const { return *box_; }
    double target_alpha() const { return target_alpha_; }
    // The serial of the content drawn now (0: none) and its widgets.
    std::uint32_t current() const { return current_; }
    const drawables_t& drawables() const { return drawables_; }
    const std::shared_ptr<D3DFont_UserIcon>& icons() const { return icons_; }
    bool in_battle() const { return in_battle_; }
    // Optional fonts; new text parts take the last.
    std::vector<std::shared_ptr<D3DFont_UserIcon>> fonts;

private:
    std::shared_ptr<balloon_viewer_t> shared_self() const;
    std::int32_t add_text(const handle_t& handle, std::int32_t row, const text_t& text, bool split,
                          bool outlined, std::int32_t align, double x);
    void recompute_target_alpha();
    std::int32_t add_item_effect_rows(const handle_t& content, const data::item_t& item,
                                      std::int32_t change);
    void add_graded_item(const handle_t& content, double x, const std::string& name,
                         std::pair<float, float> now, std::pair<float, float> after);
    void drop_expired_contents();

    std::weak_ptr<const void> show_;
    std::weak_ptr<bokeh_t> bokeh_;
    std::vector<std::weak_ptr<sheer_t>> sheers_;
    double target_alpha_ = 1.0;
    bool first_show_ = true;
    std::shared_ptr<D3DFont_UserIcon> icons_;
    std::uint32_t serial_ = 0;
    std::map<std::int32_t, content_t> contents_;
    std::uint32_t current_ = 0;
    drawables_t drawables_;
    std::int32_t countdown_ = 0;
    std::shared_ptr<widget::balloon_box_t> box_;
    bool in_battle_;
    std::vector<std::weak_ptr<const void>> holders_;
};

// Splits a text at "\r\n", "\r", "\n" and "/" (on its wide form, so that
// the trail bytes of double-byte characters never match): each line with
// whether a bare line feed ended it. A text without separators is one line.
std::vector<std::pair<basic_string_t<char>, bool>> split_balloon_lines(
    const basic_string_t<char>& text);

}  // namespace vessik::camp
