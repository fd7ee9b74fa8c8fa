// The emergency dialog shown at start-up after a run that did not end
// cleanly, and the support mail that carries the previous run's log. Until
// the dialog has its own window it is a message box with its three buttons.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace app {

// Dialog results.
inline constexpr int kEmergencyStartGame = 1;
inline constexpr int kEmergencyLeave = 2;
// The button that prepares the support mail (the dialog stays open).
inline constexpr int kEmergencySupportMail = 1266;

// Shows the dialog until the player starts the game (1; "SafetyQuit" is then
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
