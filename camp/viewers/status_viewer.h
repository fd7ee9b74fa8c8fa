// The status panel on the right of the camp screen: the current player's
// name and difficulty, level and experience still needed, four stat rows,
// three equipment rows and, when the scripts set it up, one extra row. Item
// menus preview what an equipment change would do to the stats and menus
// underline one stat row; both last as long as the caller holds the object
// they were handed.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "camp/nodes/node.h"
#include "camp/viewers/base_viewer.h"
#include "core/advance_info.h"
#include "data/data_io.h"

class D3DFont_UserIcon;

namespace vessik::data {
struct item_t;
}

namespace vessik::camp {

class status_viewer_t : public base_status_viewer_t,
                        public on_switch_player_t,
                        public advancer::node_t {
public:
    // A previewed change of equipment: the stats with it and their changes.
    struct equipment_t {
        std::int32_t serial = 0;
        std::array<std::int32_t, 4> value{};
        std::array<std::int32_t, 4> change{};
        std::array<text_t, 3> equipment;
    };
    // An underlined stat row; letting it go refreshes the page.
    struct remarkable_t {
        std::weak_ptr<status_viewer_t> viewer;
        std::int32_t row = 0;
        ~remarkable_t();
    };
    // The stat and equipment rows with their previews and marks.
    struct stat_block_t {
        parts_t parts;
        std::int32_t shown_serial = 0;
        std::deque<std::weak_ptr<equipment_t>> previews;
        std::vector<std::weak_ptr<remarkable_t>> remarks;
        point_t pen{0, 0};
        std::int32_t player_id = 0;
        std::int32_t marked_row = 4;  // 4: none
        bool status_flag = false;
    };

    // Panel geometry: the line height and width.
    static constexpr float kLine = 24;
    static constexpr float kWidth = 290;
    static constexpr std::int32_t kIconImage = 1013;

    status_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system);

    // Rebuilds the whole page (registers as a player-switch listener the
    // first time).
    void refresh();
    // sign > 0 colours the change as a gain, < 0 as a loss.
    std::shared_ptr<equipment_t> preview(const data::item_t* item, bool flag, std::int32_t sign);
    // Underlines stat row `row` (0 to 3; 4 and above none).
    std::shared_ptr<remarkable_t> remark(std::int32_t row);

    void on_switch_player(std::int32_t player) override;
    void advance(const advance_info_t& info) override;

    const stat_block_t& stats() const { return stat_block_; }
    const parts_t& page_parts() const { return page_parts_; }

private:
    bool needs_rebuild();
    void build_top_rows(parts_t& into);
    void build_extra_row(parts_t& into);
    void rebuild_stats(std::int32_t player);
    void add_underline(float row_y);

    std::shared_ptr<D3DFont_UserIcon> icons_;
    parts_t page_parts_;
    stat_block_t stat_block_;
    bool first_refresh_ = true;
};

// Resets the program-wide equipment preview serial counter (tests).
void reset_status_preview_serials_for_testing();

}  // namespace vessik::camp
