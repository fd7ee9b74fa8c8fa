// The music window and its streaming thread.
#include "audio_input/music_stream.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_input/direct_sound.h"
#include "audio_input/sound_file.h"
#include "platform/win/clock.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/message_queue.h"
#include "platform/win/path.h"
#include "platform/win/timer.h"
#include "platform/win/window_messages.h"
#include "vlib/pack.h"

namespace {

using sound::Dword;

// Opens a loose file for streaming binary reads (null when missing); a
// relative system path is taken from the program folder.
std::FILE* OpenForStreaming(const char* path) {
    if (path == nullptr) return nullptr;
    const std::wstring full =
        win::PathCombine(win::GetProgramFolder(), win::ToWide(win::kCodePageThreadAnsi, path));
    return std::fopen(win::ToHostPath(full).c_str(), "rb");
}

// Bytes at the start of a file that streaming skips; stream positions count from behind them.
constexpr Dword kHeaderSize = 44;
// Usable as a mask only while kBgmRingSize is a power of two.
constexpr Dword kRingMask = sound::kBgmRingSize - 1;

// One streaming thread's control: the main thread clears `running` to ask
// it to end and waits for `finished`.
struct ThreadControl {
    // WaitForThread clears this while holding `mutex`, so a thread about to sleep cannot miss the
    // wake-up.
    std::atomic<bool> running{true};
    // Set once the piece is set up, cleared when the thread ends.
    std::atomic<bool> active{false};
    // Not atomic: read and written only with `mutex` held.
    bool finished = false;
    std::mutex mutex;
    std::condition_variable changed;
};

// The thread holds its own reference to the control, so the control stays valid even after this
// record is reset.
struct StreamThread {
    std::thread thread;
    std::shared_ptr<ThreadControl> control;
};

// Shared by the window's message handlers and the streaming threads. What both sides touch is
// atomic or guarded by a lock; target, cap and the fade fields are used by the window side only
// and need neither.
struct MusicState {
    win::Hwnd window = nullptr;
    bool ready = false;
    StreamThread current;
    // Threads a stop gave up waiting for. A thread cannot be cut short, and
    // one left running on its own could outlive the sound device and the
    // process's state: each is kept until it has ended and is joined by the
    // next request that finds it ended, or at the latest by the window's
    // destruction.
    std::vector<StreamThread> retired;
    std::atomic<int> mode{1};
    std::atomic<int> paused{0};
    std::atomic<Dword> start_time{0};
    std::atomic<bool> looping{false};
    std::atomic<int> volume{10000};
    int target = 10000;
    int cap = 10000;
    float fade_step = 0;
    float fade_value = 0;
    std::mutex path_mutex;
    std::string current_path;
    DSSound* sound = nullptr;  // guarded by SoundLock
    std::atomic<std::uint32_t> refills{0};
    std::atomic<std::uint32_t> polls{0};
    std::atomic<std::uint32_t> threads_ended{0};
    std::atomic<std::uint32_t> poll_interval{100};
    std::atomic<std::uint32_t> wait_rounds{0};
    std::atomic<std::uint32_t> wait_round{100};
    std::atomic<void (*)()> thread_start_hook{nullptr};
};

MusicState& state() {
    static MusicState instance;
    return instance;
}

// Call with SoundLock held, and keep it while using the sound. The pointer is only compared, not
// dereferenced, so a destroyed sound's address may be passed.
bool Listed(DSSound* sound) {
    if (sound == nullptr || DirectSound::instance() == nullptr) return false;
    const auto& list = DirectSound::GetSoundList();
    return std::find(list.begin(), list.end(), sound) != list.end();
}

// Whether the sound a thread created still lives: listed, with the number it
// was created with (a new sound may reuse a destroyed one's address).
bool StillLives(DSSound* sound, std::uint32_t number) {
    // The order matters: number() may be read only after Listed has confirmed the sound.
    return Listed(sound) && sound->number() == number;
}

// Called on the streaming thread while the window's side may be reading the path, hence the mutex.
void SetCurrentPath(const std::string& path) {
    std::lock_guard lock(state().path_mutex);
    state().current_path = path;
}

bool SamePathIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The thread's own files, totals and positions.
class Stream {
public:
    Stream(std::string path, int mode, std::shared_ptr<ThreadControl> control)
        : path_(std::move(path)), mode_(mode), control_(std::move(control)) {}
    // Closes the files on whichever path Run leaves by.
    ~Stream() {
        if (file_ != nullptr) std::fclose(file_);
        if (loop_file_ != nullptr) std::fclose(loop_file_);
    }

    void Run();
    DSSound* created() const { return created_; }
    std::uint32_t created_number() const { return created_number_; }

private:
    // Fills whatever the file did not deliver with zeros, so a short read, a missing file or a
    // finished piece cannot leave old sound in the ring.
    void ReadInto(std::uint8_t* part, Dword bytes) {
        Dword got = 0;
        if (!finished_ && file_ != nullptr)
            got = static_cast<Dword>(std::fread(part, 1, bytes, file_));
        if (got < bytes) std::memset(part + got, 0, bytes - got);
    }
    void Fill(std::uint8_t* part, Dword n);
    bool Refill(DSSound* sound, Dword cursor);
    // Asked to end: the thread leaves at the next step.
    bool Stopping() const { return !control_->running; }
    // Waits for one poll interval, but returns at once when the thread is asked to end.
    void Sleep() {
        std::unique_lock lock(control_->mutex);
        control_->changed.wait_for(lock, std::chrono::milliseconds(state().poll_interval.load()),
                                   [this] { return !control_->running.load(); });
    }

    std::string path_;
    int mode_;
    std::shared_ptr<ThreadControl> control_;
    DSSound* sound_ = nullptr;
    DSSound* created_ = nullptr;
    std::uint32_t created_number_ = 0;
    std::FILE* file_ = nullptr;
    std::FILE* loop_file_ = nullptr;
    Dword total_ = 0;
    Dword loop_total_ = 0;
    // position_ is the offset in the current file's data; last_ is the offset in the ring where
    // the next write starts.
    Dword position_ = 0;
    Dword last_ = 0;
    bool finished_ = false;
};

// Writes the next n bytes of the piece and handles its end. With 1000 bytes in total, position 900
// and n = 300, the first 100 come from the file; the other 200 are zeros in mode 0, or the data
// from its start again in the other modes, leaving position_ at 200.
void Stream::Fill(std::uint8_t* part, Dword n) {
    const Dword left = total_ > position_ ? total_ - position_ : 0;
    if (left >= n) {
        ReadInto(part, n);
        position_ += n;
        return;
    }
    ReadInto(part, left);
    position_ = 0;
    const Dword rest = n - left;
    if (mode_ == 0) {
        // From here on ReadInto delivers zeros only, whatever position_ says.
        finished_ = true;
        std::memset(part + left, 0, rest);
        position_ = rest;
        return;
    }
    // Happens once: the loop part takes over as the current file, and later wraps rewind it.
    // Clearing loop_file_ keeps the destructor from closing the same file twice.
    if (mode_ == 2 && loop_file_ != nullptr) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = loop_file_;
        loop_file_ = nullptr;
        total_ = loop_total_;
    }
    if (file_ != nullptr) std::fseek(file_, kHeaderSize, SEEK_SET);
    // A loop part shorter than the rest wraps as often as needed.
    Dword done = left;
    while (done < n) {
        // A loop part of 80 bytes fills a rest of 200 in chunks of 80, 80 and 40. With a total of
        // 0 the whole rest is taken in one chunk, since chunks of 0 would keep the loop from
        // ending.
        const Dword chunk = total_ != 0 ? std::min(n - done, total_ - position_) : n - done;
        ReadInto(part + done, chunk);
        done += chunk;
        position_ += chunk;
        // If the part is full exactly at the data's end, position_ stays there and the next Fill
        // finds nothing left and wraps itself.
        if (total_ != 0 && position_ >= total_ && done < n) {
            position_ = 0;
            if (file_ != nullptr) std::fseek(file_, kHeaderSize, SEEK_SET);
        }
    }
}

// Overwrites the stretch from last_ up to the play cursor, which has already been played. False
// means the buffer could not be locked.
bool Stream::Refill(DSSound* sound, Dword cursor) {
    // The mask makes the distance right across the ring's end: last_ 100 bytes before the end and
    // a cursor at 300 give 400.
    const Dword free = (cursor - last_) & kRingMask;
    if (free < sound::kBgmRefillThreshold) return true;
    void* part1 = nullptr;
    void* part2 = nullptr;
    Dword bytes1 = 0;
    Dword bytes2 = 0;
    // A stretch that crosses the ring's end comes back as two parts. They are filled in order, so
    // the stream runs on from the first into the second.
    if (sound->buffer()->Lock(last_, free, &part1, &bytes1, &part2, &bytes2, 0) < 0) return false;
    Fill(static_cast<std::uint8_t*>(part1), bytes1);
    if (part2 != nullptr && bytes2 != 0) Fill(static_cast<std::uint8_t*>(part2), bytes2);
    sound->buffer()->Unlock(part1, bytes1, part2, bytes2);
    last_ = cursor;
    ++state().refills;
    return true;
}

// Releases the former sound, creates the new buffer, opens the file behind what the buffer already
// holds, finds the loop part, starts playing and then polls. The checks of Stopping between the
// steps let a stop request take effect during the set-up.
void Stream::Run() {
    MusicState& s = state();
    {
        // A sound left by an earlier piece goes, if it still lives. A thread
        // already asked to end leaves it: it may be a newer thread's.
        std::lock_guard lock(SoundLock());
        if (Stopping()) return;
        if (s.sound != nullptr) {
            if (Listed(s.sound)) {
                s.sound->Stop();
                s.sound->Release();
            }
            s.sound = nullptr;
        }
    }
    total_ = sound::LoadSoundFile(path_.c_str(), nullptr, nullptr, 0, 1.0f);
    if (total_ == 0 || Stopping()) return;
    // A piece shorter than the ring gets a buffer of its own size, except in mode 2, where the
    // loop part has to follow it in the ring.
    const Dword size = mode_ == 2 ? sound::kBgmRingSize : std::min(total_, sound::kBgmRingSize);
    DirectSound* device = DirectSound::instance();
    if (device == nullptr) return;
    if (device->CreateWaveBuffer(path_.c_str(), &sound_, sound::kCapsCtrlVolume, size, 1.0f) < 0) {
        sound_ = nullptr;
        return;
    }
    {
        std::lock_guard lock(SoundLock());
        // Publishing the sound lets volume and pause requests reach it. The number is noted under
        // the same lock, to recognise the sound later.
        s.sound = sound_;
        created_ = sound_;
        created_number_ = sound_->number();
    }
    if (Stopping()) return;
    // Only a mode 0 piece that fits its buffer plays unlooped. A longer one needs the ring to go
    // round, and Fill writes zeros behind its end.
    const bool looping = mode_ != 0 || total_ != size;
    s.looping = looping;
    position_ = std::min(size, total_);
    // With a full ring the next write starts at offset 0; a shorter mode 2 piece is continued
    // right behind its last byte.
    last_ = position_ < sound::kBgmRingSize ? position_ : 0;
    {
        std::lock_guard lock(SoundLock());
        // The lock was released since the sound was created, so the sound may have been destroyed
        // in between and is checked again before use.
        if (!StillLives(sound_, created_number_)) return;
        sound_->SetVolume(RatioToAttenuation(s.volume / 10000.0));
    }
    file_ = OpenForStreaming(path_.c_str());
    // Continues with the first byte the buffer does not hold yet.
    if (file_ != nullptr) std::fseek(file_, static_cast<long>(kHeaderSize + position_), SEEK_SET);

    if (mode_ == 2 && !Stopping()) {
        std::size_t dot = std::string::npos;
        // Finds the last dot. Two-byte characters are stepped over whole.
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (win::IsLeadByte932(static_cast<unsigned char>(path_[i]))) {
                ++i;
            } else if (path_[i] == '.') {
                dot = i;
            }
        }
        if (dot != std::string::npos && dot > 0) {
            // The loop part's name has the character before the dot raised by one: "song_a.wav"
            // leads to "song_b.wav".
            ++path_[dot - 1];
            if (FindFile(path_.c_str(), nullptr, nullptr)) {
                loop_total_ = sound::LoadSoundFileAll(path_.c_str(), nullptr, nullptr, 1.0f);
                loop_file_ = OpenForStreaming(path_.c_str());
            }
        }
    }
    if (Stopping()) return;
    // While paused the sound stays stopped but the thread still becomes active, so that PauseMusic
    // can start it later.
    if (s.paused == 0) {
        std::lock_guard lock(SoundLock());
        if (!StillLives(sound_, created_number_)) return;
        sound_->Play(looping ? sound::kPlayLooping : 0);
        s.start_time = win::TimeGetTime();
    }
    control_->active = true;
    SetCurrentPath(path_);

    // Ends on request, when the sound is gone or replaced, or when a refill fails. The end of the
    // music does not end it.
    while (control_->running) {
        {
            std::lock_guard lock(SoundLock());
            // bgm_sound_alive takes SoundLock again on this thread, so that lock has to be
            // recursive. The number is read last, once the sound is known to be listed.
            if (!bgm_sound_alive() || s.sound != sound_ || sound_->number() != created_number_) {
                sound_ = nullptr;
                break;
            }
            const Dword status = sound_->GetStatus();
            const bool playing = (status & sound::kStatusPlaying) != 0;
            Dword cursor = 0;
            if (playing) sound_->GetCurrentPosition(&cursor);
            // Outside mode 2, a piece shorter than the ring lies in its buffer completely and
            // needs no refills.
            if ((total_ >= sound::kBgmRingSize || mode_ == 2) && playing &&
                !Refill(sound_, cursor)) {
                break;
            }
        }
        ++s.polls;
        // Sleeps without SoundLock; holding it would block the window's requests for the whole
        // interval.
        Sleep();
    }
}

void RunStream(std::string path, int mode, std::shared_ptr<ThreadControl> control) {
    if (void (*hook)() = state().thread_start_hook.load()) hook();
    {
        // The inner block destroys the stream, and so closes its files, before the thread reports
        // itself finished.
        Stream stream(std::move(path), mode, control);
        stream.Run();
        std::lock_guard lock(SoundLock());
        MusicState& s = state();
        // Only this thread's own sound, and only while it still lives.
        if (stream.created() != nullptr && s.sound == stream.created()) {
            if (StillLives(s.sound, stream.created_number())) {
                s.sound->Stop();
                s.sound->Release();
            }
            s.sound = nullptr;
        }
    }
    ++state().threads_ended;
    // `finished` is set and announced under the mutex that WaitForThread waits with, so the news
    // cannot fall between its test and its wait.
    std::lock_guard lock(control->mutex);
    control->active = false;
    control->finished = true;
    control->changed.notify_all();
}

constexpr int kUntilEnded = -1;

// Asks the thread to end, waiting up to `tries` rounds of 100 ms, or as many
// as it takes with kUntilEnded. True when it ended.
bool WaitForThread(const StreamThread& t, int tries) {
    // A record without a thread counts as ended.
    if (!t.thread.joinable()) return true;
    ThreadControl& control = *t.control;
    bool ended = false;
    for (int i = 0; (tries == kUntilEnded || i < tries) && !ended; ++i) {
        std::unique_lock lock(control.mutex);
        control.running = false;
        control.changed.notify_all();
        ++state().wait_rounds;
        // The wait ends early once the thread has finished, so the number of rounds is only an
        // upper limit.
        ended = control.changed.wait_for(lock, std::chrono::milliseconds(state().wait_round.load()),
                                         [&] { return control.finished; });
    }
    return ended;
}

// The current thread is joined when it ended, else retired.
void CloseThread(bool ended) {
    MusicState& s = state();
    if (!s.current.thread.joinable()) return;
    if (ended) {
        s.current.thread.join();
    } else {
        s.retired.push_back(std::move(s.current));
    }
    // Leaves an empty record, so that ThreadActive finds no control and the next Play starts
    // afresh.
    s.current = {};
}

void JoinEndedThreads() {
    std::erase_if(state().retired, [](StreamThread& t) {
        {
            // Only looks at the flag and does not wait, so a thread still busy stays in the list
            // for a later request.
            std::lock_guard lock(t.control->mutex);
            if (!t.control->finished) return false;
        }
        t.thread.join();
        return true;
    });
}

// Every thread has been told to end and each of its steps is bounded: the
// wait ends. No thread outlives the window.
void EndAllThreads() {
    // The current thread joins the retired ones, so a single loop ends them all. Do not call this
    // with SoundLock held: a thread takes that lock on its way out, and the wait would not end.
    MusicState& s = state();
    if (s.current.thread.joinable()) s.retired.push_back(std::move(s.current));
    s.current = {};
    for (StreamThread& t : s.retired) {
        WaitForThread(t, kUntilEnded);
        t.thread.join();
    }
    s.retired.clear();
}

bool ThreadActive() {
    const auto& control = state().current.control;
    // `running` is tested as well, because `active` stays set until a thread asked to end has
    // really left.
    return control != nullptr && control->active && control->running;
}

std::intptr_t Play(int mode, const char* path) {
    MusicState& s = state();
    if (!s.ready || path == nullptr) return 0;
    // A request for the path already playing leaves the music running instead of starting it over.
    if (ThreadActive() && SamePathIgnoringCase(path, bgm_current_path())) return 0;
    JoinEndedThreads();
    if (s.current.thread.joinable()) {
        // Ten rounds, about a second at the default length. If the thread is still busy the
        // request is dropped; the thread has been told to end and remains current, so a later Play
        // or StopMusic waits for it again.
        const bool ended = WaitForThread(s.current, 10);
        if (!ended) return 0;
        CloseThread(true);
    }
    s.mode = mode;
    // A new control is needed, because `running` in the former one has been cleared.
    s.current.control = std::make_shared<ThreadControl>();
    // The thread works on its own copy of the path.
    s.current.thread = std::thread(RunStream, std::string(path), mode, s.current.control);
    return 0;
}

void StopMusic() {
    MusicState& s = state();
    JoinEndedThreads();
    if (s.current.thread.joinable()) {
        // Up to 40 rounds, about four seconds at the default length.
        const bool ended = WaitForThread(s.current, 40);
        if (!ended) {
            // The thread did not end in time, so its sound is silenced and released here. Clearing
            // s.sound tells RunStream that the sound is no longer its to release.
            std::lock_guard lock(SoundLock());
            if (s.sound != nullptr && Listed(s.sound)) {
                s.sound->Stop();
                s.sound->Release();
            }
            s.sound = nullptr;
        }
        CloseThread(ended);
    }
    s.paused = 0;
    s.start_time = 0;
}

void PauseMusic(int flag) {
    MusicState& s = state();
    {
        std::lock_guard lock(SoundLock());
        // A repeated flag changes nothing, so a second resume does not call Play again.
        if (ThreadActive() && flag != s.paused && s.sound != nullptr && Listed(s.sound)) {
            if (flag != 0) {
                s.sound->Stop();
            } else {
                s.sound->Play(s.looping ? sound::kPlayLooping : 0);
            }
        }
    }
    // Stored even without a sound: a thread still setting up reads it to decide whether to start
    // playing.
    s.paused = flag;
    if (s.start_time == 0) s.start_time = win::TimeGetTime();
}

void SetMusicVolume(int volume) {
    MusicState& s = state();
    s.volume = volume;
    std::lock_guard lock(SoundLock());
    if (s.sound != nullptr && Listed(s.sound)) {
        // The cap limits what is heard, not what is stored: volume 8000 with cap 5000 plays at a
        // ratio of 0.5 while s.volume stays 8000.
        s.sound->SetVolume(RatioToAttenuation(std::min(volume, s.cap) / 10000.0));
    }
}

// One step of the fade. The running value is a float, so fractions of a step add up instead of
// being cut off at each tick.
void FadeTick(std::uintptr_t id) {
    MusicState& s = state();
    s.fade_value += s.fade_step;
    int v = static_cast<int>(s.fade_value);
    // Stops at the target in either direction, so the equality test below is met even when the
    // last step would overshoot.
    v = s.fade_step >= 0 ? std::min(s.target, v) : std::max(s.target, v);
    s.volume = v;
    bgm_send(sound::kBgmVolume, static_cast<std::uintptr_t>(v));
    if (s.volume == s.target) {
        s.fade_step = 0;
        win::KillTimer(s.window, id);
    }
}

}  // namespace

win::LResult bgm_window_proc(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) {
    MusicState& s = state();
    switch (message) {
        case win::kWmCreate:
            // The negative result makes bgm_create_window discard the window.
            if (DirectSound::instance() == nullptr) return -1;
            s.ready = true;
            s.target = 10000;
            s.volume = 10000;
            s.refills = 0;
            s.polls = 0;
            s.threads_ended = 0;
            s.wait_rounds = 0;
            SetMusicVolume(10000);
            return 0;
        case win::kWmDestroy:
            // The threads are ended before `ready` is cleared and the window goes.
            EndAllThreads();
            s.ready = false;
            return 0;
        case win::kWmTimer:
            FadeTick(wparam);
            return 0;
        case sound::kBgmPlay:
            // The path needs to stay valid only during the call, as Play copies it for the thread.
            return Play(static_cast<int>(wparam), reinterpret_cast<const char*>(lparam));
        case sound::kBgmStop:
            StopMusic();
            return 0;
        case sound::kBgmPause:
            PauseMusic(static_cast<int>(wparam));
            return 0;
        case sound::kBgmVolume:
            SetMusicVolume(static_cast<int>(wparam));
            return 0;
        case sound::kBgmElapsed:
            if (ThreadActive() && s.paused == 0 && s.start_time != 0) {
                // The unsigned difference stays right when the millisecond counter wraps.
                return static_cast<win::LResult>(win::TimeGetTime() - s.start_time);
            }
            return 0;
        default:
            return 0;
    }
}

bool bgm_create_window() {
    MusicState& s = state();
    if (s.window != nullptr) bgm_destroy_window();
    s.window = win::CreateWindowHandle(bgm_window_proc);
    if (win::SendMessage(s.window, win::kWmCreate, 0, 0) < 0) {
        win::DestroyWindowHandle(s.window);
        s.window = nullptr;
        return false;
    }
    return true;
}

void bgm_destroy_window() {
    MusicState& s = state();
    if (s.window == nullptr) return;
    // Sent before the handle is destroyed, so this returns only after the streaming threads have
    // been joined.
    win::SendMessage(s.window, win::kWmDestroy, 0, 0);
    win::DestroyWindowHandle(s.window);
    s.window = nullptr;
}

win::Hwnd bgm_window() {
    return state().window;
}

std::intptr_t bgm_send(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    if (state().window == nullptr) return 0;
    return win::SendMessage(state().window, message, wparam, lparam);
}

std::intptr_t bgm_stop() {
    MusicState& s = state();
    if (s.window == nullptr) return 0;
    // The fade is cancelled before the stop, and the volume is then set to the fade's target, so
    // the next piece does not begin at a half-faded level.
    s.fade_step = 0;
    win::KillTimer(s.window, sound::kBgmFadeTimer);
    bgm_send(sound::kBgmStop);
    return bgm_send(sound::kBgmVolume, static_cast<std::uintptr_t>(s.target));
}

std::intptr_t bgm_pause(int pause) {
    return state().window != nullptr
               ? bgm_send(sound::kBgmPause, static_cast<std::uintptr_t>(pause))
               : 0;
}

std::uint32_t bgm_set_fade(std::int32_t duration, std::int32_t target) {
    MusicState& s = state();
    if (s.window == nullptr || !s.ready) return 0;
    s.target = target;
    // At least one step, which also avoids dividing by zero. A fade from 10000 to 0 over 20
    // periods moves by -500 per tick.
    const int steps = std::max(duration / static_cast<int>(sound::kBgmFadePeriod), 1);
    s.fade_step = static_cast<float>(target - s.volume) / static_cast<float>(steps);
    s.fade_value = static_cast<float>(s.volume);
    return static_cast<std::uint32_t>(
        win::SetTimer(s.window, sound::kBgmFadeTimer, sound::kBgmFadePeriod, nullptr));
}

bool bgm_sound_alive() {
    std::lock_guard lock(SoundLock());
    MusicState& s = state();
    if (s.sound == nullptr || DirectSound::instance() == nullptr) return false;
    auto& list = DirectSound::GetSoundList();
    const auto it = std::find(list.begin(), list.end(), s.sound);
    if (it == list.end()) return false;
    // Moves the found entry to the front of the device's list, so asking also changes the list's
    // order.
    list.splice(list.begin(), list, it);
    return true;
}

int bgm_volume() {
    return state().volume;
}
int bgm_target() {
    return state().target;
}
void bgm_set_paused(int paused) {
    state().paused = paused;
}
int bgm_paused() {
    return state().paused;
}
int bgm_cap() {
    return state().cap;
}
void bgm_set_cap(int cap) {
    state().cap = cap;
}
std::string bgm_current_path() {
    std::lock_guard lock(state().path_mutex);
    return state().current_path;
}
bool bgm_running() {
    return ThreadActive();
}
DSSound* bgm_sound() {
    std::lock_guard lock(SoundLock());
    // The lock covers only reading the pointer. The caller gets no reference, so the sound may go
    // once this returns.
    return state().sound;
}
std::uint32_t bgm_refill_count() {
    return state().refills;
}
std::uint32_t bgm_poll_count() {
    return state().polls;
}
std::uint32_t bgm_threads_ended() {
    return state().threads_ended;
}
void bgm_set_poll_interval_for_testing(std::uint32_t ms) {
    state().poll_interval = ms;
}
std::uint32_t bgm_wait_rounds() {
    return state().wait_rounds;
}
void bgm_set_wait_round_for_testing(std::uint32_t ms) {
    state().wait_round = ms;
}
void bgm_set_thread_start_hook_for_testing(void (*hook)()) {
    // Runs on the new streaming thread, before it touches any sound.
    state().thread_start_hook = hook;
}
