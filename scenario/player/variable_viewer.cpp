// The global variable viewer's dialog.
#include "scenario/player/variable_viewer.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"
#include "scenario/player/variable_index.h"
#include "script/script_variables.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

// Shows the scenario's declared global variables in a modeless list window. Creating the dialog
// reads the declaration file, builds the columns and fills one row per variable; later refreshes
// send a user message that rewrites just the two value columns. The functions share `g_viewer`,
// where a null window means closed and the position in `variables` is also the row number in the
// list. Destroying the window clears that record, so the next opening reads the file afresh.
constexpr std::string_view kAccessWord = "lumorpad";
constexpr int kColumnDec = 2;
constexpr int kColumnHex = 3;

const win::DialogTemplate kViewerTemplate = {
    .id = kDialogVariableViewer,
    .caption = "Value List",
    .style = win::kWsCaption | win::kWsSysMenu | win::kWsThickFrame | win::kWsVisible,
    .point_size = 9,
    .width = 300,
    .height = 160,
    .default_button = 0,
    .controls = {{win::ControlKind::kListView,
                  kVariableViewerList,
                  "",
                  {0, 0, 300, 160},
                  win::kWsVisible | win::kWsTabStop}},
};

struct viewer_t {
    win::Hwnd window = nullptr;
    std::vector<variable_declaration_t> variables;
};
viewer_t g_viewer;

// The item carries a pointer to the text's characters, so the message is sent, not posted: the
// text has to live until it is handled.
void SetCell(win::Hwnd dialog, int row, int column, const std::string& text) {
    const win::LvItem cell{.item = row, .sub_item = column, .text = text.c_str()};
    win::SendDlgItemMessageA(dialog, kVariableViewerList, win::kLvmSetItemTextA,
                             static_cast<win::WParam>(row), reinterpret_cast<win::LParam>(&cell));
}

// Sixteen bytes hold the longest result, `-2147483648` with its zero (12 bytes). In hexadecimal a
// negative value shows its two's complement: -1 gives `ffffffff`.
std::string Format(const char* format, std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void WriteValues(win::Hwnd dialog) {
    for (std::size_t i = 0; i < g_viewer.variables.size(); ++i) {
        const std::int32_t value = GetScriptVar(g_viewer.variables[i].name.c_str());
        const int row = static_cast<int>(i);
        SetCell(dialog, row, kColumnDec, Format("%d", value));
        SetCell(dialog, row, kColumnHex, Format("%08x", value));
    }
}

// The lower right corner of the screen; the window system draws the frame.
void PlaceAtLowerRight(win::Hwnd dialog) {
    win::Rect rect;
    if (!win::GetScreenRect(dialog, &rect)) return;
    const win::Point screen = win::PrimaryScreenSize();
    // On a 1920 by 1080 screen a 480 by 300 window goes to (1440, 780). The flags make the call
    // ignore the zero size and the null window to insert after.
    win::SetWindowPos(dialog, nullptr, screen.x - (rect.right - rect.left),
                      screen.y - (rect.bottom - rect.top), 0, 0,
                      win::kSwpNoSize | win::kSwpNoZOrder);
}

void Initialise(win::Hwnd dialog) {
    // OpenVariableViewer returns this field and not the creation call's result, so it must be set
    // while the dialog is being initialised.
    g_viewer.window = dialog;
    g_viewer.variables.clear();
    // Without the file the list stays empty. The parser copies names and comments into strings, so
    // the bytes may go when this statement ends.
    if (const std::optional<std::vector<std::uint8_t>> bytes =
            LoadWholeFile(CPathTable::Get(path_category::kScript, "_variable.esc")))
        g_viewer.variables =
            ParseVariableIndex({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    PlaceAtLowerRight(dialog);
    win::SetWindowTextA(dialog, "Value List");
    struct column_t {
        const char* heading;
        int width;
    };
    static constexpr column_t kColumns[] = {
        {"No.", 15}, {"Name", 120}, {"Dec", 40}, {"Hex", 80}, {"Comment", 200}};
    // The columns come before the rows, since cells are addressed by column index; their order has
    // to agree with kColumnDec, kColumnHex and the literal 1 and 4 below.
    for (int i = 0; i < 5; ++i) {
        const win::LvColumn column{.width = kColumns[i].width, .text = kColumns[i].heading};
        win::SendDlgItemMessageA(dialog, kVariableViewerList, win::kLvmInsertColumnA,
                                 static_cast<win::WParam>(i),
                                 reinterpret_cast<win::LParam>(&column));
    }
    for (std::size_t i = 0; i < g_viewer.variables.size(); ++i) {
        const int row = static_cast<int>(i);
        const std::string number = Format("%d", row);
        const win::LvItem item{.item = row, .text = number.c_str()};
        // Inserting the item creates the row and its `No.` cell, counted from 0; the other cells
        // can be set only after that.
        win::SendDlgItemMessageA(dialog, kVariableViewerList, win::kLvmInsertItemA, 0,
                                 reinterpret_cast<win::LParam>(&item));
        SetCell(dialog, row, 1, g_viewer.variables[i].name);
        SetCell(dialog, row, 4, g_viewer.variables[i].comment);
    }
    WriteValues(dialog);
}

void FitList(win::Hwnd dialog) {
    win::Rect client;
    if (!win::GetClientRect(dialog, &client)) return;
    win::SetWindowPos(win::GetDlgItem(dialog, kVariableViewerList), nullptr, 0, 0,
                      client.right - client.left, client.bottom - client.top, win::kSwpNoZOrder);
}

win::IntPtr ViewerProc(win::Hwnd dialog, win::Uint message, win::WParam, win::LParam) {
    switch (message) {
        case win::kWmInitDialog:
            Initialise(dialog);
            return 1;
        case win::kWmUser:
            WriteValues(dialog);
            return 1;
        case win::kWmSize:
            FitList(dialog);
            return 1;
        case win::kWmClose:
            // A modeless window goes away whole; it can be opened again.
            win::DestroyWindow(dialog);
            return 1;
        // Clearing here and not on close also covers a window destroyed together with its owner.
        case win::kWmDestroy:
            g_viewer = {};
            return 1;
        default:
            return 0;
    }
}

// The length test comes first because the comparison starts at the tail: with ten typed characters
// and an eight-letter word it begins at offset 2.
bool EndsWithAccessWord(const std::string& typed) {
    return typed.size() >= kAccessWord.size() &&
           strncasecmp(typed.c_str() + typed.size() - kAccessWord.size(), kAccessWord.data(),
                       kAccessWord.size()) == 0;
}

}  // namespace

win::Hwnd OpenVariableViewer(win::Hwnd owner) {
    if (g_viewer.window != nullptr) return g_viewer.window;
    if (win::FindDialogTemplate(kDialogVariableViewer) == nullptr)
        win::RegisterDialogTemplate(&kViewerTemplate);
    win::CreateDialogParamA(win::GetModuleHandle(), kDialogVariableViewer, owner, &ViewerProc, 0);
    return g_viewer.window;
}

win::Hwnd VariableViewer() {
    return g_viewer.window;
}

void RefreshVariableViewer() {
    if (g_viewer.window != nullptr) win::SendMessage(g_viewer.window, win::kWmUser, 0, 0);
}

bool OpenVariableViewerOnAccessWord(std::string& typed, win::Hwnd owner) {
    if (g_viewer.window != nullptr || !EndsWithAccessWord(typed)) return false;
    // Cleared before the attempt, so the word is gone even when the dialog can't be made, and it
    // does not open the viewer again once that is closed.
    typed.clear();
    return OpenVariableViewer(owner) != nullptr;
}
