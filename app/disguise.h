// Disguises: F1 hides the game behind a black screen, an icon in the
// notification area or a text editor, and a second F1 brings it back. While one is active the
// game pauses, the sound is silenced and the music paused, and the main
// window's title is replaced; ending it puts all of that back.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialog_resources.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace app {

inline constexpr int kCommandToggleDisguise = 41027;
inline constexpr int kCommandTrayRestore = 41030;
inline constexpr int kCommandTrayQuit = 41031;
// The notification icon's callback message.
inline constexpr win::Uint kMessageTrayIcon = 1035;
// Asks the main window to quit.
inline constexpr win::Uint kMessageQuit = 1034;
// The notification icon's id for the main window.
inline constexpr win::Uint kTrayIconId = 1;

class _TDISGUISE {
public:
    virtual ~_TDISGUISE() = default;
};

class TDISGUISE : public _TDISGUISE {
public:
    TDISGUISE(const char* title, int icon);
    ~TDISGUISE() override;
    TDISGUISE(const TDISGUISE&) = delete;
    TDISGUISE& operator=(const TDISGUISE&) = delete;

    virtual bool ShouldConfirm();
    virtual bool End();
    // 1 when the answer was No (keep the disguise), else 0.
    virtual int ConfirmRestore(win::Hwnd owner, const char* caption, int icon);
    virtual int ConfirmQuit(win::Hwnd owner, const char* caption, int icon);
    virtual int ShowCommand(int command);
    virtual void OnLayoutChanged();
    // Draws the disguise's frame; true when the frame is presented.
    virtual bool DrawFrame();
    // 0 when the disguise consumed the message, 1 to go on.
    virtual int FilterMessage(win::Hwnd window, win::Uint message, win::WParam wparam,
                              win::LParam lparam);

    // The yes/no question: 6 (yes) or 7 (no).
    int Confirm(const char* text, win::Hwnd owner, const char* caption, int icon);

    const char* title() const { return title_; }

private:
    std::int32_t saved_master_volume_ = 0;
    std::int32_t saved_music_limit_ = 10000;
    const char* title_ = nullptr;
    win::Hwnd title_window_ = nullptr;
    std::string saved_title_;
    win::Hwnd icon_window_ = nullptr;
    int saved_icon_ = 0;
};

class TDISGUISE_BLACK : public TDISGUISE {
public:
    TDISGUISE_BLACK();
};

class TDISGUISE_HIDE : public TDISGUISE {
public:
    TDISGUISE_HIDE();
    ~TDISGUISE_HIDE() override;

    bool ShouldConfirm() override;
    int ShowCommand(int command) override;
    int FilterMessage(win::Hwnd window, win::Uint message, win::WParam wparam,
                      win::LParam lparam) override;

    bool icon_added() const { return icon_added_; }

private:
    bool icon_added_ = false;
    std::int32_t reentry_ = 0;
    bool restore_ = true;
    bool entered_full_screen_ = false;
};

bool ToggleDisguise();
bool DisguiseAvailable();
TDISGUISE* active_disguise();
TDISGUISE* disguise_under_construction();

// The full-screen editor makes itself active before its window exists and
// ends its construction when its loop is over.
void set_active_disguise(TDISGUISE* disguise);
void end_disguise_construction();

void reset_disguise_for_testing();
// Makes `disguise` (not owned; null for none) the active disguise, as a
// finished toggle does.
void set_active_disguise_for_testing(TDISGUISE* disguise);

}  // namespace app
