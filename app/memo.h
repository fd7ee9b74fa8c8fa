// The text-editor disguise's memo: what was typed is kept in "memo.txt" in
// the user folder (UTF-16LE with its mark and CR LF line ends), loaded when
// an editor opens and saved when it closes. A text that could not be
// written stays in memory and is what the next editor shows.
#pragma once

#include <string>

#include "platform/win/window.h"

namespace app {

// The editors' edit control.
inline constexpr int kNotepadEdit = 1300;

// Fills the editor's edit control once per editor: the pending text, else
// the memo file with its line ends made CR LF. A memo file that exists but
// cannot be read leaves the editor empty and unloaded, so that closing it
// does not save the empty text over the file.
void LoadMemo(win::Hwnd editor);
// Keeps the edit control's text as the pending memo and writes it; logs when
// it cannot be written. Nothing when the editor was not loaded.
void SaveMemo(win::Hwnd editor);
// Writes the pending memo; true (and the pending text forgotten) when it was
// written.
bool WriteMemoFile();

// Cleared by each editor as it opens.
void clear_memo_loaded();
bool memo_loaded();
// The text waiting to be written (with its leading U+FEFF); null when none.
const std::wstring* pending_memo();

void reset_memo_for_testing();

}  // namespace app
