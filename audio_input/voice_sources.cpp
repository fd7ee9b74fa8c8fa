// The voice player's seams and their stand-ins.
#include "audio_input/voice_sources.h"

#include "vlib/fld_load.h"

namespace sound {
namespace {

class idle_speaker_volumes_t final : public speaker_volumes_i {
public:
    int speaker_volume(const char* name, bool) override {
        return name != nullptr && name[0] == '*' ? 0 : 100;
    }
};

// "btVoice": 44-byte records in an FLD container in the data folder.
class table_file_voice_records_t final : public voice_records_i {
public:
    std::vector<std::uint8_t> voice_records() override {
        const vdl_table_t table = vdl_load_table("btVoice", /*container=*/true, /*record_size=*/44);
        return std::vector<std::uint8_t>(table.begin, table.end);
    }
};

idle_speaker_volumes_t g_idle_speaker_volumes;
table_file_voice_records_t g_table_file_voice_records;
vessik::core::seam_t<speaker_volumes_i> g_speaker_volumes_seam{"sound speaker volumes",
                                                               &g_idle_speaker_volumes};
vessik::core::seam_t<voice_records_i> g_voice_records_seam{"sound voice records",
                                                           &g_table_file_voice_records};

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

void set_voice_records(voice_records_i* records) {
    g_voice_records_seam.set(records);
}
voice_records_i& voice_records() {
    return *g_voice_records_seam.get();
}
const vessik::core::seam_base_t& voice_records_seam() {
    return g_voice_records_seam;
}

}  // namespace sound
