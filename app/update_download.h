// The update download dialog (template 130) and its thread: sizes the
// announced files, downloads them into the update folder with progress, and
// ends the dialog with 1 (all downloaded) or 3 (failed or cancelled).
#pragma once

#include <string>
#include <vector>

#include "app/update_check.h"
#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogUpdateDownload = 130;

// Runs the dialog modally over `owner` for the "file" entries of `entries`
// (taken by value: the thread owns its copy). Without a display the thread
// runs to its end before the dialog returns.
int RunUpdateDownloadDialog(win::Hwnd owner, const std::string& title,
                            std::vector<update_entry_t> entries);

win::IntPtr UpdateDownloadDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                  win::LParam lparam);

// Makes template 130 known (once).
void RegisterUpdateDownloadDialog();

}  // namespace app
