// The voice player's seam and its stand-in.
#include "audio_input/voice_sources.h"

namespace sound {
namespace {

class idle_speaker_volumes_t final : public speaker_volumes_i {
public:
    // A null name is tested before its first character is read and counts as full volume: null and
    // "anna" give 100, "*anna" gives 0. Nothing is recorded, whatever the second argument says.
    int speaker_volume(const char* name, bool) override {
        return name != nullptr && name[0] == '*' ? 0 : 100;
    }
};

idle_speaker_volumes_t g_idle_speaker_volumes;
// The idle object is handed over as the fallback used until a real source is registered.
vessik::core::seam_t<speaker_volumes_i> g_speaker_volumes_seam{"sound speaker volumes",
                                                               &g_idle_speaker_volumes};

}  // namespace

void set_speaker_volumes(speaker_volumes_i* volumes) {
    g_speaker_volumes_seam.set(volumes);
}
speaker_volumes_i& speaker_volumes() {
    return *g_speaker_volumes_seam.get();
}
const vessik::core::seam_base_t& speaker_volumes_seam() {
    return g_speaker_volumes_seam;
}

}  // namespace sound
