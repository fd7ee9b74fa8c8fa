// The seam of the backlog's voice replay, with its silent answer.
#include "scenario/backlog_voices.h"

namespace scenario {
namespace {

class no_backlog_voices_t final : public backlog_voices_i {
public:
    int replay_voice(const char*) override { return 0; }
};

no_backlog_voices_t g_no_backlog_voices;
vessik::core::seam_t<backlog_voices_i> g_backlog_voices_seam{"scenario backlog voices",
                                                             &g_no_backlog_voices};

}  // namespace

void set_backlog_voices(backlog_voices_i* voices) {
    g_backlog_voices_seam.set(voices);
}
backlog_voices_i& backlog_voices() {
    return *g_backlog_voices_seam.get();
}
const vessik::core::seam_base_t& backlog_voices_seam() {
    return g_backlog_voices_seam;
}

}  // namespace scenario
