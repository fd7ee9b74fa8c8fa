// Window timers pumped by hand: tests install them in place of the message
// loop's, so that each timer tick happens exactly when the test moves time on.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "audio_input/sound_services.h"
#include "platform/win/window_messages.h"

namespace audio_test {

class ManualTimers {
public:
    void Install() {
        auto& s = sound::services();
        s.set_timer = [this](win::Hwnd window, std::uintptr_t id, win::Uint period,
                             win::TimerProc proc) {
            Entry& entry = timers_[{window, id}];
            entry.period = period < 1 ? 1 : period;
            entry.due = now_ + entry.period;
            entry.serial = ++serial_;
            entry.proc = proc;
            return id;
        };
        s.kill_timer = [this](win::Hwnd window, std::uintptr_t id) {
            return timers_.erase({window, id}) > 0;
        };
    }

    // Moves time on by `ms`, running each timer at its due times in order.
    void Advance(std::uint64_t ms) {
        const std::uint64_t target = now_ + ms;
        for (;;) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                if (it->second.due > target) continue;
                if (next == timers_.end() || it->second.due < next->second.due ||
                    (it->second.due == next->second.due &&
                     it->second.serial < next->second.serial)) {
                    next = it;
                }
            }
            if (next == timers_.end()) break;
            now_ = next->second.due;
            next->second.due += next->second.period;
            const auto [window, id] = next->first;
            const win::TimerProc proc = next->second.proc;
            if (proc != nullptr) {
                proc(window, win::kWmTimer, id, static_cast<win::Dword>(now_));
            } else if (win::WindowProc window_proc = win::GetWindowProc(window)) {
                window_proc(window, win::kWmTimer, id, 0);
            }
        }
        now_ = target;
    }

    bool Has(win::Hwnd window, std::uintptr_t id) const { return timers_.count({window, id}) > 0; }
    std::size_t size() const { return timers_.size(); }

private:
    struct Entry {
        win::Uint period = 0;
        std::uint64_t due = 0;
        std::uint64_t serial = 0;
        win::TimerProc proc = nullptr;
    };
    std::map<std::pair<win::Hwnd, std::uintptr_t>, Entry> timers_;
    std::uint64_t now_ = 0;
    std::uint64_t serial_ = 0;
};

}  // namespace audio_test
