// Playing, queueing and answering voices.
#include "interface/actions/speak.h"

#include <algorithm>

#include "audio_input/sound_by_name.h"
#include "audio_input/voice_table.h"
#include "core/elapsed_clock.h"
#include "core/scene_core.h"

namespace vessik::Interface {
namespace {

// A voice keeps its speaker busy this long after it starts.
constexpr double kBusyTime = 0.25;
// Kinds that also ring the call sound.
constexpr std::int32_t kCallKinds[] = {33, 34};
constexpr const char* kCallSound = "sc025";

// Per speaker, the elapsed_clock() time until which new voices wait.
std::map<std::int32_t, double>& busy_until() {
    static std::map<std::int32_t, double> speakers;  // main thread only
    return speakers;
}

// Held weakly, so this reference does not prolong the scheduler's life; once it has expired,
// live() builds a new one.
std::weak_ptr<speak_t>& live_scheduler() {
    static std::weak_ptr<speak_t> scheduler;
    return scheduler;
}

bool plays_at_once(std::int32_t kind) {
    return kind == 1 || (kind >= 3 && kind <= 14);
}

sound::voice_t as_voice(const voice_request_t& request) {
    return {request.speaker, request.variant, request.kind};
}

// What follows a voice that started: the speaker is busy a while, the call
// kinds ring, and an answer is submitted.
void after_voice(core::core_t& core, sound::buffer_t& voice, const voice_request_t& played,
                 const voice_follow_ups_t& follow_ups) {
    set_voice_factor(voice, 1.0f);
    double& busy = busy_until()[played.speaker];
    // The later time wins, so a new voice cannot shorten a wait: started at 10.0 it gives 10.25,
    // unless a later time already stands.
    busy = std::max(busy, elapsed_clock() + kBusyTime);
    if (std::find(std::begin(kCallKinds), std::end(kCallKinds), played.kind) !=
        std::end(kCallKinds))
        PlaySoundByName(kCallSound, 1.0f);
    const auto answer = follow_ups.find(played.kind);
    if (answer == follow_ups.end()) return;
    const auto [speaker, kind] = answer->second;
    // The answering speaker becomes busy until the same moment, so speak() queues the answer
    // behind this voice unless its kind plays at once. The empty follow-ups end the exchange after
    // one answer.
    busy_until()[speaker] = busy;
    speak_t::speak(core, {speaker, 0, kind}, {});
}

// Plays one request; nothing when voices are muted or it has no record.
void play_one(core::core_t& core, const voice_request_t& request,
              const voice_follow_ups_t& follow_ups) {
    // Returning here skips after_voice(), so a muted request leaves its speaker free and draws no
    // answer.
    if (effective_voice_volume() < 1) return;
    const sound::voiceinf_t* record = sound::find_voiceinf(sound::voice_key(as_voice(request)));
    if (record == nullptr) return;
    if (const sound::buffer_ptr voice = sound::play_voiceinf(*record, 1.0f, 0.0f))
        after_voice(core, *voice, request, follow_ups);
}

// Plays one candidate of `requests`.
void play_list(core::core_t& core, const std::vector<voice_request_t>& requests,
               const voice_follow_ups_t& follow_ups) {
    std::vector<sound::voice_t> voices;
    for (const voice_request_t& request : requests) voices.push_back(as_voice(request));
    const sound::voice_handle_t played = PlayVoice(voices, 1.0f);
    // The follow-ups go by the candidate that was actually played, taken from the returned handle.
    // Without a buffer the speaker's busy time stays as it was.
    if (played.buffer)
        after_voice(core, *played.buffer, {played.number, played.sub, played.group}, follow_ups);
}

}  // namespace

double speaker_busy_until(std::int32_t speaker) {
    const auto found = busy_until().find(speaker);
    return found != busy_until().end() ? found->second : 0.0;
}

// Drops the weak reference alone: a scheduler that something still owns lives on with its queues,
// but is no longer found here.
void reset_speakers_for_testing() {
    busy_until().clear();
    live_scheduler().reset();
}

// Creates the scheduler on first need. While one is alive it is returned whichever core is passed.
speak_t& speak_t::live(core::core_t& core) {
    std::shared_ptr<speak_t> scheduler = live_scheduler().lock();
    if (!scheduler) {
        scheduler = std::make_shared<speak_t>(core);
        ptr_container::push_weak(core.advancers(), scheduler);
        suicider::attach(core.suicide_list(), scheduler);
        live_scheduler() = scheduler;
    }
    return *scheduler;
}

// A speaker with a queue has to wait even when its busy time is over, otherwise a new voice would
// overtake the queued ones. Asking does not create a scheduler.
bool speak_t::must_wait(std::int32_t speaker) {
    if (speaker_busy_until(speaker) > elapsed_clock()) return true;
    const std::shared_ptr<speak_t> scheduler = live_scheduler().lock();
    return scheduler && scheduler->queues_.contains(speaker);
}

void speak_t::speak(core::core_t& core, const voice_request_t& request,
                    const voice_follow_ups_t& follow_ups) {
    if (request.speaker == 0 || request.kind == 0) return;
    // The kinds that play at once pass both the busy time and the queue, so they can overlap a
    // voice of the same speaker.
    if (plays_at_once(request.kind) || !must_wait(request.speaker)) {
        play_one(core, request, follow_ups);
        return;
    }
    live(core).queues_[request.speaker].push_back({{request}, follow_ups});
}

void speak_t::speak_list(core::core_t& core, const std::vector<voice_request_t>& requests,
                         const voice_follow_ups_t& follow_ups) {
    // Each speaker's requests form one set of candidates, played or queued as a unit: speakers 5,
    // 7, 5 give two shares, and 5 gets one voice out of its two requests. The wait is tested share
    // by share, so an answer set off by an earlier share can make a later speaker queue.
    std::map<std::int32_t, std::vector<voice_request_t>> by_speaker;
    for (const voice_request_t& request : requests) by_speaker[request.speaker].push_back(request);
    for (auto& [speaker, share] : by_speaker) {
        if (must_wait(speaker))
            live(core).queues_[speaker].push_back({std::move(share), follow_ups});
        else
            play_list(core, share, follow_ups);
    }
}

// Ignores busy times and queues and takes the whole list as one set of candidates, whoever speaks
// them; a voice that starts still marks its speaker busy.
void speak_t::play_now(core::core_t& core, const std::vector<voice_request_t>& requests,
                       const voice_follow_ups_t& follow_ups) {
    play_list(core, requests, follow_ups);
}

void speak_t::advance(const advance_info_t&) {
    for (auto queue = queues_.begin(); queue != queues_.end();) {
        const std::int32_t speaker = queue->first;
        while (!queue->second.empty() && speaker_busy_until(speaker) <= elapsed_clock()) {
            // Taken off the queue before playing, because play_list() can reach speak() through an
            // answer and append to the queues during this loop. An item that starts no voice
            // leaves the busy time alone, so the next one is tried in the same pass.
            const item_t item = std::move(queue->second.front());
            queue->second.pop_front();
            play_list(*core_, item.requests, item.follow_ups);
        }
        // Emptied queues must be erased, since must_wait() takes the mere presence of an entry as
        // a reason to wait.
        queue = queue->second.empty() ? queues_.erase(queue) : std::next(queue);
    }
    if (queues_.empty() && owner() != nullptr) {
        // Still inside its own advance: parked until the core's next pass.
        core_->defer_release(live_scheduler().lock());
        // Comes after the lock above, which needs the scheduler still alive to get a strong
        // reference from the weak one.
        node_suicide(this);
    }
}

}  // namespace vessik::Interface
