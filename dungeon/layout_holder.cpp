// Creating the floor layout in its holder.
#include "dungeon/layout_holder.h"

#include <algorithm>
#include <exception>
#include <random>
#include <stdexcept>

#include "data/rules/config.h"
#include "dungeon/room_tables.h"

namespace vessik::stratum {

namespace {

// The 128-bit engine as a standard random bit generator.
struct engine_adapter_t {
    using result_type = std::uint32_t;
    // The distribution scales its draw by max() - min(), so these bounds have to match the range
    // of operator(); here that is all of result_type.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
    result_type operator()() { return engine.next(); }
    core::xorshift128_t engine;
};

// 4194304 cells, as in a grid of 2048 by 2048; a grid of exactly this many is still built.
constexpr std::int64_t kMostCells = std::int64_t{1} << 22;

// The cast drops the fraction, so a configured 12.9 counts as 12.
std::int32_t config_int(std::int32_t id, double fallback) {
    return static_cast<std::int32_t>(battle_config().get_real(id, fallback));
}

}  // namespace

void fixed_room_builder::operator()(ROGUE::CRogueMap& map) const {
    // Widened to 64 bits first, so that neither the sums nor the product below can overflow. A
    // room of 21 x 15 needs a grid of 25 x 20, or 500 cells.
    const std::int64_t w = std::int64_t{x} + 4;
    const std::int64_t h = std::int64_t{z} + 5;
    // A room larger than any screen can show is refused before it is laid
    // out.
    if (w * h > kMostCells) throw std::domain_error("fixed room: too large");
    const cell_t wall{-1, kWall, 0, 0, 0};
    const cell_t room{1, kRoomCell, 1, 1, 0};
    std::vector<cell_t> cells;
    const auto wall_rows = [&](int n) {
        for (int k = 0; k < n; ++k)
            for (std::int64_t c = 0; c < w; ++c) cells.push_back(wall);
    };
    wall_rows(2);
    for (std::int32_t row = 0; row < z; ++row) {
        cells.push_back(wall);
        cells.push_back(wall);
        for (std::int32_t c = 0; c < x; ++c) cells.push_back(room);
        cells.push_back(wall);
        cells.push_back(wall);
    }
    wall_rows(3);
    // With x = -1 and z = 2 the grid would have 3 x 7 = 21 cells, but each room row still gets its
    // four walls and 23 are laid out. The map is first written after this test, so a refused size
    // leaves it as it was.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(cells.size()) != w * h)
        throw std::domain_error("fixed room: the cells do not fill the grid");
    map.columns = 1;
    map.rows = 1;
    ROGUE::CRogueMap::Block block;
    block.kind = ROGUE::CRogueMap::kRoom;
    block.room = 1;
    map.blocks.assign(1, block);
    map.rooms.assign(1, {0, 0, 1, 1});
    map.width = static_cast<std::int32_t>(w);
    map.height = static_cast<std::int32_t>(h);
    map.cells = std::move(cells);
    map.room_rects.assign(1, {0, 0, map.width, map.height});
}

bool layout_holder_t::create(const floor_seed_t* seed, draw::container_t* draws,
                             advancer::container_t* advancers, const layout_builder_t& builder) {
    if (layout_) return false;
    try {
        // The member is assigned only once the constructor has returned, so an exception leaves it
        // null and a later call can try again.
        auto made = std::make_unique<implement_t>(seed, advancers, draws, builder);
        layout_ = std::move(made);
    } catch (const std::exception&) {
        return false;
    }
    cells_view_ = layout_->cells_view();
    rooms_view_ = layout_->rooms_view();
    marks_view_ = layout_->marks_view();
    return true;
}

// The seed is dereferenced for every kind, so it must not be null.
bool layout_holder_t::create_from_rank(const floor_seed_t* seed, draw::container_t* draws,
                                       advancer::container_t* advancers, std::int32_t kind,
                                       std::int32_t rank, room_size_t* size) {
    if (kind == 0) {
        if (size) *size = {0, 0};
        const auto key = static_cast<std::uint32_t>(rank);
        return create(seed, draws, advancers, ROGUE::rogue_map_builder_t{key, *seed});
    }
    // The table lookup has an engine of its own. The size draws below start afresh from the seed,
    // so nothing the lookup draws can shift them.
    core::xorshift128_t lookup = core::xorshift128_t::seed(*seed);
    const roominf_t record = find_roominf(static_cast<std::uint32_t>(rank), lookup);
    room_size_t chosen = kDefaultRoomSize;
    if (record && kind == 1) {
        chosen = {record.fixed_x(), record.fixed_z()};
    } else if (record && kind == 2) {
        engine_adapter_t engine{core::xorshift128_t::seed(*seed)};
        // Bounds given the wrong way round are taken in order.
        const auto draw = [&engine](std::int32_t a, std::int32_t b) {
            return std::uniform_int_distribution<std::int32_t>(std::min(a, b),
                                                               std::max(a, b))(engine);
        };
        // z is drawn before x; swapping the two would give other sizes for the same seed.
        chosen.z = draw(config_int(87, 10), config_int(89, 20));
        chosen.x = draw(config_int(86, 10), config_int(88, 20));
    }
    if (size) *size = chosen;
    // The builder holds references to chosen, so it can be used only while this call runs.
    return create(seed, draws, advancers, fixed_room_builder{chosen.x, chosen.z});
}

}  // namespace vessik::stratum
