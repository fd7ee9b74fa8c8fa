// What the voice player needs of a subsystem above it: the speakers' own
// volumes, which the scenario player keeps. Until it registers, every
// speaker plays at full volume (a hidden one, "*name", silent).
#pragma once

#include "core/seam.h"

namespace sound {

class speaker_volumes_i {
public:
    virtual ~speaker_volumes_i() = default;
    // The speaker's own volume 0..100 for a voice name; `remember` records
    // the name as the speaker's last voice.
    virtual int speaker_volume(const char* name, bool remember) = 0;
};
void set_speaker_volumes(speaker_volumes_i* volumes);
speaker_volumes_i& speaker_volumes();
const vessik::core::seam_base_t& speaker_volumes_seam();

}  // namespace sound
