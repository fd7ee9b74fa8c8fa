// Fuzz target: any bytes read as a saved "ai" array and loaded into an AI
// controller, which is then saved and loaded again. Neither may crash or
// raise a sanitizer report; with the clock standing at 0 nothing is
// stirred, so the second load must write the same bytes as the first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/units/unit_controllers.h"
#include "data/save/save_packer.h"
#include "tests/support/manual_clock.h"
#include "vlib/doc_reader.h"

namespace {

std::vector<std::uint8_t> Saved(const vessik::battle::logic::ai_t& controller) {
    vessik::data::packer_t array;
    controller.save(array);
    return array.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static solvenk::testing::ManualClock clock;
    const std::uint8_t* pos = data;
    const doc_node_t root = doc_open(pos, data + size, /*lower_keys=*/false);
    if (!root.is_array()) return 0;
    const vessik::battle::logic::ai_t loaded(root);
    const std::vector<std::uint8_t> first = Saved(loaded);
    const std::uint8_t* again = first.data();
    const vessik::battle::logic::ai_t reloaded(
        doc_open(again, first.data() + first.size(), /*lower_keys=*/false));
    if (Saved(reloaded) != first) __builtin_trap();
    return 0;
}
