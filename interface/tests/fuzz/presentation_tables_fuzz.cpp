// Fuzz target: reads any bytes as the two presentation tables' data files
// (a 32-bit little-endian length, that many bytes of "btSingly", the rest
// "btEffect"), looks every record up, and lays out every singly and effect
// presentation they describe against a small floor; whatever the tables
// hold, a request that would start an effect has a finite position and
// scale, and nothing crashes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/log.h"
#include "dungeon/grid.h"
#include "dungeon/tests/fuzz/table_fuzz_folder.h"
#include "interface/aura/effect_presentation.h"
#include "interface/aura/effect_starts.h"
#include "interface/aura/presentation_tables.h"
#include "interface/aura/singly_presentation.h"

namespace {

namespace Interface = vessik::Interface;
using vessik::stratum::float_point_t;
using vessik::stratum::rect_t;

// Requests that would not start are passed over, since they may carry NaN from the table or the
// targets. The finite rule binds only those that startable lets through.
void check(const EffectRequest& request) {
    if (!Interface::startable(request)) return;
    for (const float v : request.position)
        if (!std::isfinite(v)) __builtin_trap();
    if (!std::isfinite(request.scale)) __builtin_trap();
}

// Two ordinary rectangles and one with grid_none bounds, so the layouts also meet a target without
// a usable place on the floor.
const rect_t kRects[] = {
    {1, 1, 2, 2}, {4, 1, 6, 3}, {vessik::stratum::grid_none, 0, vessik::stratum::grid_none_end, 1}};

void lay_out_singly(const Interface::singlyinf_t record) {
    Interface::singly_targets_t targets;
    targets.count = std::size(kRects);
    targets.rects = kRects;
    // The callback reports a volume for whichever unit is asked, with a NaN for unit 0, so a
    // non-finite body size reaches the placing code as well.
    const auto body = [](Interface::body_volume_t& v, vessik::gameid::UNIT_ID unit) {
        v = {unit == 0 ? std::numeric_limits<float>::quiet_NaN() : 3.0f, 9.0f};
        return true;
    };
    // The first rectangle serves both as the source and as one of the targets, which covers a
    // presentation aimed at its own origin.
    for (const Interface::singly_point_t& at :
         Interface::singly_points(record.id(), kRects[0], targets, body))
        check(Interface::singly_request(at, record.effect()));
}

void lay_out_effect(const Interface::effectinf_t record) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float_point_t points[] = {{3.0f, 1.0f}, {1.0f, 1.0f}, {nan, 2.0f}};
    Interface::effect_targets_t targets;
    // The targets store addresses, so the loop must bind by reference: a copy would leave pointers
    // to a dead loop variable. The points array also has to outlive targets.
    for (const float_point_t& p : points) targets.points.push_back(&p);
    targets.second_points = {&points[1]};
    // One cell inside the 8 by 8 floor and one with a grid_none coordinate.
    targets.cells = {{2, 5}, {vessik::stratum::grid_none, 3}};
    for (const rect_t& rect : kRects) {
        (void)Interface::effect_timing(record.id(), rect, points[0]);
        // The facings include a negative one, so code that indexes or turns by facing is run with
        // it too.
        for (const std::int32_t facing : {-1, 0, 3, 7, 9}) {
            const Interface::effect_source_t source{rect, record.id(), 20};
            // The template depends only on the record, source and facing, so it is made once and
            // combined with each pair.
            const auto shared = Interface::effect_template(record, source, facing, 0.5);
            for (const Interface::effect_pair_t& pair :
                 Interface::effect_pairs(record, source, facing, targets))
                check(Interface::pair_request(shared, pair));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    std::size_t singly_size = 0;
    // Each byte is widened before its shift, so a high top byte cannot overflow a signed int.
    // Bytes 2, 0, 0, 0 give a length of 2.
    if (size >= 4)
        singly_size = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
                      static_cast<std::size_t>(data[2]) << 16 |
                      static_cast<std::size_t>(data[3]) << 24;
    const std::size_t rest = size >= 4 ? size - 4 : 0;
    // The length comes from the input and may exceed it. With 10 bytes and a stated length of 100,
    // rest is 6, so the first table gets 6 bytes and the second none.
    if (singly_size > rest) singly_size = rest;
    // Under 4 bytes there is no length field; rest is 0 and both tables are written empty.
    const std::uint8_t* body = size >= 4 ? data + 4 : data;
    dungeon_fuzz::WriteTable("btSingly", body, singly_size);
    dungeon_fuzz::WriteTable("btEffect", body + singly_size, rest - singly_size);
    // Tables kept from the previous input are dropped after the new files are written, so the
    // lookups below read this input's bytes.
    Interface::unload_presentation_tables();
    vessik::stratum::set_grid(8, 8);
    for (const Interface::singlyinf_t record : Interface::singly_table().records()) {
        // Only the ids are compared: when two records share an id, the lookup may return either of
        // them.
        if (Interface::find_singlyinf(record.id()).id() != record.id()) __builtin_trap();
        lay_out_singly(record);
    }
    for (const Interface::effectinf_t record : Interface::effect_table().records()) {
        if (Interface::find_effectinf(record.id()).id() != record.id()) __builtin_trap();
        lay_out_effect(record);
    }
    for (const std::int32_t id : {0, -1, 0x7FFFFFFF}) {
        (void)Interface::find_singlyinf(id);
        (void)Interface::find_effectinf(id);
    }
    // Tables and grid are global state, so both are put back to keep one input from affecting the
    // next.
    Interface::unload_presentation_tables();
    vessik::stratum::reset_grid_for_testing();
    return 0;
}
