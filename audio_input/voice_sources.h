// What the voice player needs of subsystems not built yet, one seam each: the
// speakers' own volumes, which the scenario player keeps, and the records of
// the voice table "btVoice", which the game data owns. Until they register,
// every speaker plays at full volume (a hidden one, "*name", silent) and the
// records are read from the table file in the data folder.
#pragma once

#include <cstdint>
#include <vector>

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

class voice_records_i {
public:
    virtual ~voice_records_i() = default;
    // The raw 44-byte records of the voice table "btVoice".
    virtual std::vector<std::uint8_t> voice_records() = 0;
};
void set_voice_records(voice_records_i* records);
voice_records_i& voice_records();
const vessik::core::seam_base_t& voice_records_seam();

}  // namespace sound
