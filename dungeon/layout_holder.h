// stratum::layout_holder_t: the battle system's one floor layout, created
// either as a generated floor of a room-table rank or as a single fixed
// room, with the size of that room decided here. A creation that fails for
// any reason leaves the holder empty and answers false.
#pragma once

#include <cstdint>
#include <memory>

#include "dungeon/layout.h"

namespace vessik::stratum {

// A fixed room's size in cells: x columns, z rows.
struct room_size_t {
    std::int32_t x = 0;
    std::int32_t z = 0;
    bool operator==(const room_size_t&) const = default;
};

// The room size when the table has no record for the rank, or the kind is
// neither 1 nor 2.
inline constexpr room_size_t kDefaultRoomSize{21, 15};

// Fills a map with one x by z room inside walls: two wall rows above and two
// wall columns either side, three wall rows below. Throws std::domain_error
// when the cells laid out do not fill the grid (a negative size).
struct fixed_room_builder {
    const std::int32_t& x;
    const std::int32_t& z;
    void operator()(ROGUE::CRogueMap& map) const;
};

class layout_holder_t {
public:
    // False at once when a layout is held; otherwise builds one and keeps it
    // with copies of its views. Any exception of the build gives false and
    // leaves the holder empty.
    bool create(const floor_seed_t* seed, draw::container_t* draws,
                advancer::container_t* advancers, const layout_builder_t& builder);
    // Kind 0 generates from the rank (the size reported is (0, 0)); kind 1
    // takes the rank's fixed room size, kind 2 a random size from the battle
    // configuration (86 to 89) drawn from the seed; any other kind, or a rank
    // without record, 21 x 15. The size is reported before the build.
    bool create_from_rank(const floor_seed_t* seed, draw::container_t* draws,
                          advancer::container_t* advancers, std::int32_t kind, std::int32_t rank,
                          room_size_t* size);

    implement_t* layout() const { return layout_.get(); }
    const cells_view_t& cells_view() const { return cells_view_; }
    const rooms_view_t& rooms_view() const { return rooms_view_; }
    const marks_view_t& marks_view() const { return marks_view_; }

private:
    std::unique_ptr<implement_t> layout_;
    cells_view_t cells_view_;
    rooms_view_t rooms_view_;
    marks_view_t marks_view_;
};

}  // namespace vessik::stratum
