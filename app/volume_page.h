// The volume page of the settings dialog: master, music, sound-effect, voice
// and background-voice volumes with their mutes, and the voice power. Every
// change reaches the running game at once (the channel levels, the music
// thread's level, the playing sounds of the channel); the settings are stored
// when the page is destroyed, or deleted by its reset.
#pragma once

#include <cstdint>

#include "app/volume_sample.h"
#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kPageVolume = 126;

// One channel row: slider (0 to 100), number edit, mute check box and percent
// text, bound to a volume setting (percent) and a mute setting (0 or 1). What
// a change means (the channel's level, the rows following the master) is the
// derived row's.
class volume_t {
public:
    enum class notify_t { kAttached, kVolumeChanged, kMuteChanged, kReset, kQueryDisabled };

    struct ids_t {
        int slider, edit, mute, percent;
    };
    volume_t(ids_t ids, std::int32_t* volume, std::int32_t* mute);
    virtual ~volume_t() = default;
    volume_t(const volume_t&) = delete;
    volume_t& operator=(const volume_t&) = delete;

    virtual void start_sample() {}
    virtual void stop_sample() {}
    virtual void update_sample_volume() {}

    // Binds the row to the controls of `page` and shows the settings.
    void attach(win::Hwnd page);
    void refresh_value();
    void refresh_mute();
    // Answers a notification; for kQueryDisabled non-zero means disabled.
    virtual std::int32_t notify(notify_t what) = 0;
    // Handles a slider message of its own slider; false for another slider.
    bool on_scroll(win::Hwnd slider, int code);
    // Handles a command of its own edit or mute box; false for another control.
    bool on_command(int id, int code);
    // Puts the row's settings back to their defaults.
    void reset();

private:
    win::Hwnd control(int id) const { return win::GetDlgItem(page_, id); }

    ids_t ids_;
    win::Hwnd page_ = nullptr;
    std::int32_t* volume_;
    std::int32_t* mute_;
};

win::IntPtr VolumePageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                           win::LParam lparam);

// Forgets whether "backvoice.pak" was looked for; for tests.
void reset_volume_page_for_testing();

}  // namespace app
