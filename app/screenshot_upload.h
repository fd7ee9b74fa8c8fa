// The screenshot upload dialog (template 125): fetches the server's posting
// rules, takes a title and a spoiler mark, confirms and posts the shot.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogScreenshotUpload = 125;

// Creation parameter: the screenshot's path (narrow, code page 932), which
// must outlive the dialog. Every way out ends the dialog with -1.
win::IntPtr ScreenshotUploadDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                    win::LParam lparam);

// Makes template 125 known to the dialog model; more calls do nothing.
void RegisterScreenshotUploadDialog();

// Opens the dialog modally in dialog-box mode for `path` when requests are
// allowed. Without a display nothing is sent and the answer is -1.
int OpenScreenshotUpload(win::Hwnd owner, const std::string& path);

}  // namespace app
