// How the backlog window plays a record's voice again: as the scenario's
// voice function does, with the speakers' tag names. The scenario's voice
// player registers here; until it does, nothing plays.
#pragma once

#include "core/seam.h"

namespace scenario {

class backlog_voices_i {
public:
    virtual ~backlog_voices_i() = default;
    // Plays the voice `name`; non-zero when it plays.
    virtual int replay_voice(const char* name) = 0;
};
void set_backlog_voices(backlog_voices_i* voices);
backlog_voices_i& backlog_voices();
const vessik::core::seam_base_t& backlog_voices_seam();

}  // namespace scenario
