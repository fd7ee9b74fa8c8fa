// The voice scheduler: one speaker's voices never overlap. A voice keeps its
// speaker busy for 0.25 s after it starts; requests of the queued kinds wait
// in their speaker's queue until the speaker is free, and an answer (a
// follow-up of the kind just played) waits until 0.25 s after the voice it
// answers. The scheduler lives only while voices are queued.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

struct voice_request_t {
    std::int32_t speaker = 0;  // 0: no request
    std::int32_t variant = 0;
    std::int32_t kind = 0;  // 0: no request; 1 and 3 to 14 play at once
};

// By the kind just played: the speaker and kind that answer it.
using voice_follow_ups_t = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>;

class speak_t final : public advancer::node_t, public suicider::node_t {
public:
    // Plays `request` now or queues it behind its speaker's voices.
    static void speak(core::core_t& core, const voice_request_t& request,
                      const voice_follow_ups_t& follow_ups);
    // The voices of a list whose kinds 1 and 3 to 14 already played: each
    // speaker's share plays as one choice now, or queues as one item.
    static void speak_list(core::core_t& core, const std::vector<voice_request_t>& requests,
                           const voice_follow_ups_t& follow_ups);

    // Plays one choice of `requests` now as one voice call, whatever their
    // speakers' state.
    static void play_now(core::core_t& core, const std::vector<voice_request_t>& requests,
                         const voice_follow_ups_t& follow_ups);

    explicit speak_t(core::core_t& core) : core_(&core) {}
    void advance(const advance_info_t& info) override;

private:
    struct item_t {
        std::vector<voice_request_t> requests;
        voice_follow_ups_t follow_ups;
    };

    // The live scheduler, made and registered with `core` when none lives.
    static speak_t& live(core::core_t& core);
    static bool must_wait(std::int32_t speaker);

    core::core_t* core_;
    std::map<std::int32_t, std::deque<item_t>> queues_;
};

// Until when (elapsed-clock seconds) a speaker is busy; kept for the
// program's life.
double speaker_busy_until(std::int32_t speaker);
void reset_speakers_for_testing();

}  // namespace vessik::Interface
