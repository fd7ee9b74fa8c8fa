// Fuzz target: any bytes read as a motion table document, then every
// motion's rows resolved against a timing record with every phase
// combination; none may crash or trip a sanitizer.
#include <cstddef>
#include <cstdint>

#include "battle/acts/act_action.h"
#include "battle/acts/motion_table.h"
#include "vlib/doc_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace act = vessik::battle::act;
    const std::uint8_t* pos = data;
    const doc_node_t root = doc_open(pos, data + size, false);
    const act::motion_table table = act::read_motion_table(root);
    const act::times_t times(0.3, 0.5, 0.7, 1.0, 0);
    for (const auto& [key, motion] : table) {
        (void)act::resolve_motion_time(times, motion.mark_phase, motion.mark_time);
        for (const act::track_t* track :
             {&motion.track_common, &motion.track_hit, &motion.track_marked, &motion.track_miss,
              &motion.track_moved, &motion.track_still})
            for (const auto& [phase, by_time] : *track)
                for (const auto& [time, steps] : by_time) {
                    (void)act::resolve_motion_time(times, phase, time);
                    for (const auto& step : steps)
                        if (!step) __builtin_trap();
                }
    }
    return 0;
}
