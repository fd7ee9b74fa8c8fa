// The emergency dialog shown at start-up after a run that did not end
// cleanly, and the support mail that carries the previous run's log.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/ui/dialog.h"

namespace app {

// Dialog results.
inline constexpr int kEmergencyStartGame = 1;
inline constexpr int kEmergencyLeave = 2;
// The button that prepares the support mail (the dialog stays open).
inline constexpr int kEmergencySupportMail = 1266;
inline constexpr int kEmergencyManual = 41028;
inline constexpr int kEmergencyHelpText = 1267;

win::IntPtr EmergencyDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                             win::LParam lparam);

// Shows the dialog (template 116) until the player starts the game (1; "SafetyQuit" is then
// written 0) or leaves (2).
int EmergencyDialog();

// The clipboard text of the support mail: the log's UTF-16LE bytes (a trailing
// odd byte dropped), then the support text's (its leading FF FE skipped).
std::wstring SupportClipboardText(std::span<const std::uint8_t> log,
                                  std::span<const std::uint8_t> support);

// The mail link (code page 932): address, description and the body.
std::string SupportMailLink(const char* description);

// Puts the log and "support.txt" on the clipboard and opens the mail link.
void SendSupportMail();

}  // namespace app
