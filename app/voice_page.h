// The voice page of the settings dialog: voices on and off per group (male,
// female) and per speaker, each speaker's voice volume (dialog 132, with a
// sample while its slider is dragged), and whether advancing a message stops
// the playing voice. Speaker words change in the speaker table and the
// registry at once; "VoiceSkip" is stored when the page is destroyed.
#pragma once

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kPageVoice = 131;
inline constexpr int kDialogSpeakerVolume = 132;
// The volume buttons are created with these ids plus the speaker's index.
inline constexpr int kSpeakerVolumeButton = 1100;

win::IntPtr VoicePageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                          win::LParam lparam);

}  // namespace app
