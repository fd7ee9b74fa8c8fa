// The memo of the text-editor disguise.
#include "app/memo.h"

#include <optional>
#include <vector>

#include "core/log.h"
#include "core/text_conversion.h"
#include "platform/ui/dialog.h"
#include "platform/win/file.h"
#include "platform/win/utf16le.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace app {
namespace {

// Shared by every editor: LoadMemo fills a control only while this is false and SaveMemo takes
// text only while it is true, so it has to be cleared before the next editor loads.
bool g_memo_loaded = false;
// Engaged from SaveMemo until a write succeeds. An emptied memo is still pending: it then holds
// the mark alone.
std::optional<std::wstring> g_pending;

const wchar_t* MemoPath() {
    return CPathTable::GetW(user_path_category::kUserFile, L"memo.txt");
}

win::Hwnd EditOf(win::Hwnd editor) {
    return win::IsWindow(editor) ? win::GetDlgItem(editor, kNotepadEdit) : nullptr;
}

}  // namespace

void LoadMemo(win::Hwnd editor) {
    const win::Hwnd edit = EditOf(editor);
    if (g_memo_loaded || edit == nullptr) return;
    if (g_pending) {
        g_memo_loaded = true;
        std::wstring_view text = *g_pending;
        // The pending text carries the mark meant for the file. Shown in the control, it would
        // come back with the next save and get a second mark in front.
        if (!text.empty() && text.front() == L'\xFEFF') text.remove_prefix(1);
        win::SetWindowTextW(edit, text);
        return;
    }
    const wchar_t* path = MemoPath();
    const std::optional<std::wstring> text = ReadTextFileWide(path);
    if (!text) {
        // A memo that exists but could not be read must survive this editor.
        if (win::GetFileAttributes(path) == win::kInvalidFileAttributes) g_memo_loaded = true;
        // A missing and an unreadable file both give an empty control; only the flag tells them
        // apart.
        win::SendMessage(edit, win::kWmClear, 0, 0);
        return;
    }
    g_memo_loaded = true;
    win::SetWindowTextW(
        edit, normalize_line_ends(text->c_str(), static_cast<std::int32_t>(text->size())));
}

void SaveMemo(win::Hwnd editor) {
    const win::Hwnd edit = EditOf(editor);
    if (!g_memo_loaded || edit == nullptr) return;
    const std::wstring text = L"\xFEFF" + win::GetWindowTextW(edit);
    // Kept before the write is tried, so a failed write loses nothing and the next LoadMemo
    // prefers this text to the file.
    g_pending = normalize_line_ends(text.c_str(), static_cast<std::int32_t>(text.size()));
    if (!WriteMemoFile()) log_printf("Error: TDISGUISE_NOTEPAD: %s", "The memo cannot be written.");
}

bool WriteMemoFile() {
    if (!g_pending) return false;
    std::vector<std::uint8_t> bytes;
    // The memo "ab" becomes the six bytes FF FE 61 00 62 00.
    win::AppendUtf16Le(*g_pending, bytes);
    if (!SaveFileBuffer(MemoPath(), bytes.data(), static_cast<win::Dword>(bytes.size()),
                        /*flush=*/false))
        return false;
    g_pending.reset();
    return true;
}

void clear_memo_loaded() {
    g_memo_loaded = false;
}

bool memo_loaded() {
    return g_memo_loaded;
}

const std::wstring* pending_memo() {
    return g_pending ? &*g_pending : nullptr;
}

void reset_memo_for_testing() {
    g_memo_loaded = false;
    g_pending.reset();
}

}  // namespace app
