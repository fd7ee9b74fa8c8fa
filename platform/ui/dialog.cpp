// The dialog and control model: records, creation from templates, the modal
// loop, focus, capture and the window queries dialog procedures use.
#include "platform/ui/dialog.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/ui/dialog_controls.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace win {
namespace {

struct Entry {
    WindowRecord record;
    bool model = false;  // created by the model (dialogs, controls, balloons)
    DlgProc proc = nullptr;
    bool ended = false;
    IntPtr result = 0;
    int default_button = kIdOkButton;
    LParam msg_result = 0;
    LParam user_data = 0;
    std::shared_ptr<Menu> first_system_menu;
};

struct Model {
    std::recursive_mutex lock;
    std::map<Hwnd, Entry> entries;
    std::vector<Hwnd> order;
    std::map<int, const DialogTemplate*> templates;
    Hwnd focus = nullptr;
    Hwnd capture = nullptr;
    Hwnd active = nullptr;
    DialogView* view = nullptr;
};

Model& model() {
    static Model instance;
    return instance;
}

// The entry of `window`, made for the program's other windows on first use;
// null when `window` is not a window. Called with the lock held.
Entry* EntryOf(Hwnd window) {
    Model& m = model();
    const auto found = m.entries.find(window);
    if (found != m.entries.end()) return &found->second;
    if (!IsWindow(window)) return nullptr;
    return &m.entries[window];
}

// Children keep their rectangle in the record, relative to the parent;
// top-level windows keep theirs on the window display.
bool IsChild(const Entry& entry) {
    return entry.model && (entry.record.style & kWsChild) != 0;
}

template <typename Result, typename Reader>
Result ReadEntry(Hwnd window, Result fallback, Reader read) {
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(window);
    return entry == nullptr ? fallback : read(*entry);
}

std::shared_ptr<Menu> DefaultSystemMenu() {
    auto menu = std::make_shared<Menu>();
    for (const auto& [command, text] :
         {std::pair{kScRestore, "元のサイズに戻す(&R)"}, std::pair{kScMove, "移動(&M)"},
          std::pair{kScSize, "サイズ変更(&S)"}, std::pair{kScMinimize, "最小化(&N)"},
          std::pair{kScMaximize, "最大化(&X)"}, std::pair{kScClose, "閉じる(&C)\tAlt+F4"}}) {
        MenuItem item;
        item.id = static_cast<int>(command);
        item.text = text;
        menu->items.push_back(std::move(item));
    }
    return menu;
}

// Dialog units to pixels for the template's font: the base units of an
// 8-point face are 6 by 13 pixels and grow with the point size.
Rect ToPixels(const Rect& units, int point_size) {
    const int base_x = (point_size * 3 + 2) / 4;
    const int base_y = (point_size * 13 + 4) / 8;
    return {units.left * base_x / 4, units.top * base_y / 8, units.right * base_x / 4,
            units.bottom * base_y / 8};
}

LResult DialogWindowProc(Hwnd window, Uint message, WParam wparam, LParam lparam) {
    DlgProc proc = ReadEntry(window, DlgProc{nullptr}, [](Entry& e) { return e.proc; });
    if (proc == nullptr) return 0;
    const IntPtr handled = proc(window, message, wparam, lparam);
    if (handled != 0) {
        // Messages whose answer is the procedure's own value; the others
        // answer what it stored as the message result.
        if (message == kWmInitDialog || message == kWmCtlColorStatic) return handled;
        return ReadEntry(window, LParam{0}, [](Entry& e) { return e.msg_result; });
    }
    if (message == kWmClose) {
        SendMessage(window, kWmCommand, MakeWParam(kIdCancelButton, kBnClicked),
                    reinterpret_cast<LParam>(GetDlgItem(window, kIdCancelButton)));
    }
    return 0;
}

Hwnd AddWindow(WindowProc proc, Entry entry) {
    const Hwnd window = CreateWindowHandle(proc);
    if (window == nullptr) return nullptr;
    Model& m = model();
    std::lock_guard hold(m.lock);
    entry.model = true;
    if (entry.record.parent != nullptr && (entry.record.style & kWsChild) != 0) {
        if (Entry* parent = EntryOf(entry.record.parent)) parent->record.children.push_back(window);
    }
    m.entries[window] = std::move(entry);
    m.order.push_back(window);
    return window;
}

// Builds the dialog and its controls and sends kWmInitDialog; null when
// there is no template.
Hwnd BuildDialog(int id, Hwnd parent, DlgProc proc, LParam param) {
    const DialogTemplate* t = FindDialogTemplate(id);
    if (t == nullptr || proc == nullptr) return nullptr;
    Entry entry;
    entry.record.dialog = true;
    entry.record.id = id;
    entry.record.parent = parent;
    entry.record.style = t->style;
    entry.record.menu = t->menu != nullptr ? t->menu() : nullptr;
    entry.proc = proc;
    entry.default_button = t->default_button;
    const Rect size = ToPixels({0, 0, t->width, t->height}, t->point_size);
    entry.record.rect = size;
    const Hwnd dialog = AddWindow(DialogWindowProc, std::move(entry));
    SetWindowTextA(dialog, t->caption);
    if ((t->style & kWsChild) == 0) {
        // A pop-up dialog starts centred on its owner, or on the screen.
        Rect around{0, 0, PrimaryScreenSize().x, PrimaryScreenSize().y};
        if (parent != nullptr) GetScreenRect(parent, &around);
        const int w = size.right, h = size.bottom;
        const int x = around.left + (around.right - around.left - w) / 2;
        const int y = around.top + (around.bottom - around.top - h) / 2;
        MoveWindow(dialog, {x, y, x + w, y + h});
    }
    Hwnd first_tab_stop = nullptr;
    for (const ControlTemplate& c : t->controls) {
        const Hwnd control = CreateControl(dialog, c.kind, c.id, ToWide(kCodePageShiftJis, c.text),
                                           ToPixels(c.rect, t->point_size), c.style);
        if (first_tab_stop == nullptr && (c.style & kWsTabStop) != 0 &&
            c.kind != ControlKind::kStatic)
            first_tab_stop = control;
    }
    const LResult focus_default =
        SendMessage(dialog, kWmInitDialog, reinterpret_cast<WParam>(first_tab_stop), param);
    if (focus_default != 0 && first_tab_stop != nullptr && IsWindow(first_tab_stop))
        SetFocus(first_tab_stop);
    return dialog;
}

bool Ended(Hwnd dialog) {
    return ReadEntry(dialog, true, [](Entry& e) { return e.ended; });
}

void PressDefaultButton(Hwnd dialog) {
    const int button = ReadEntry(dialog, 0, [](Entry& e) { return e.default_button; });
    SendMessage(dialog, kWmCommand, MakeWParam(button, kBnClicked),
                reinterpret_cast<LParam>(GetDlgItem(dialog, button)));
    if (IsWindow(dialog) && !Ended(dialog)) EndDialog(dialog, button);
}

void RunModalLoop(Hwnd dialog) {
    while (IsWindow(dialog) && !Ended(dialog)) {
        Msg msg;
        const int got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wparam));
            PressDefaultButton(dialog);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate* dialog_template) {
    std::lock_guard hold(model().lock);
    model().templates[dialog_template->id] = dialog_template;
}

const DialogTemplate* FindDialogTemplate(int id) {
    std::lock_guard hold(model().lock);
    const auto found = model().templates.find(id);
    return found == model().templates.end() ? nullptr : found->second;
}

void UnregisterDialogTemplate(int id) {
    std::lock_guard hold(model().lock);
    model().templates.erase(id);
}

std::vector<int> RegisteredDialogTemplateIds() {
    std::lock_guard hold(model().lock);
    std::vector<int> ids;
    for (const auto& [id, dialog_template] : model().templates) ids.push_back(id);
    return ids;
}

IntPtr DialogBoxParamA(Hinstance, int id, Hwnd owner, DlgProc proc, LParam param) {
    const Hwnd dialog = BuildDialog(id, owner, proc, param);
    if (dialog == nullptr) return -1;
    const bool owner_enabled = owner != nullptr && IsWindowEnabled(owner) != 0;
    if (owner != nullptr) EnableWindow(owner, false);
    if (!Ended(dialog)) {
        if (DialogView* view = dialog_view()) {
            ShowWindow(dialog, kSwShow);
            view->DialogShown(dialog, /*modal=*/true);
            RunModalLoop(dialog);
        } else {
            PressDefaultButton(dialog);
        }
    }
    const IntPtr result = DialogResult(dialog);
    if (owner != nullptr && owner_enabled) EnableWindow(owner, true);
    DestroyWindow(dialog);
    if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

Hwnd CreateDialogParamA(Hinstance, int id, Hwnd parent, DlgProc proc, LParam param) {
    const Hwnd dialog = BuildDialog(id, parent, proc, param);
    if (dialog == nullptr) return nullptr;
    if (Ended(dialog)) {
        DestroyWindow(dialog);
        return nullptr;
    }
    const DialogTemplate* t = FindDialogTemplate(id);
    if ((t->style & kWsVisible) != 0 && IsWindow(dialog)) ShowWindow(dialog, kSwShow);
    if (DialogView* view = dialog_view(); view != nullptr && IsWindow(dialog))
        view->DialogShown(dialog, /*modal=*/false);
    return IsWindow(dialog) ? dialog : nullptr;
}

Bool EndDialog(Hwnd dialog, IntPtr result) {
    {
        std::lock_guard hold(model().lock);
        Entry* entry = EntryOf(dialog);
        if (entry == nullptr || !entry->record.dialog) return 0;
        entry->ended = true;
        entry->result = result;
    }
    // Wakes a loop that waits for input.
    PostMessage(dialog, kWmNull, 0, 0);
    return 1;
}

bool IsDialog(Hwnd window) {
    return ReadEntry(window, false, [](Entry& e) { return e.record.dialog; });
}

bool DialogEnded(Hwnd dialog) {
    return Ended(dialog);
}

IntPtr DialogResult(Hwnd dialog) {
    return ReadEntry(dialog, IntPtr{0}, [](Entry& e) { return e.result; });
}

Bool DestroyWindow(Hwnd window) {
    if (!ReadEntry(window, false, [](Entry& e) { return e.model; })) return 0;
    if (DialogView* view = dialog_view()) view->WindowDestroyed(window);
    SendMessage(window, kWmDestroy, 0, 0);
    std::vector<Hwnd> children;
    {
        std::lock_guard hold(model().lock);
        children = model().entries[window].record.children;
        // Balloons owned by the window go with it.
        for (auto& [other, entry] : model().entries) {
            if (entry.model && entry.record.kind == ControlKind::kTooltip &&
                entry.record.parent == window)
                children.push_back(other);
        }
    }
    for (Hwnd child : children) DestroyWindow(child);
    {
        Model& m = model();
        std::lock_guard hold(m.lock);
        const Hwnd parent = m.entries[window].record.parent;
        if (const auto found = m.entries.find(parent); found != m.entries.end()) {
            auto& siblings = found->second.record.children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
        }
        m.entries.erase(window);
        m.order.erase(std::remove(m.order.begin(), m.order.end(), window), m.order.end());
        if (m.focus == window) m.focus = nullptr;
        if (m.capture == window) m.capture = nullptr;
        if (m.active == window) m.active = nullptr;
    }
    DestroyWindowHandle(window);
    return 1;
}

Hwnd GetDlgItem(Hwnd dialog, int id) {
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(dialog);
    if (entry == nullptr) return nullptr;
    for (Hwnd child : entry->record.children) {
        const auto found = model().entries.find(child);
        if (found != model().entries.end() && found->second.record.id == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(Hwnd control) {
    return ReadEntry(control, 0, [](Entry& e) { return e.record.id; });
}

LResult SendDlgItemMessageA(Hwnd dialog, int id, Uint message, WParam wparam, LParam lparam) {
    return SendMessage(GetDlgItem(dialog, id), message, wparam, lparam);
}

Bool SetDlgItemTextA(Hwnd dialog, int id, const char* text) {
    return SetDlgItemTextW(dialog, id, ToWide(kCodePageShiftJis, text != nullptr ? text : ""));
}

Bool SetDlgItemTextW(Hwnd dialog, int id, std::wstring_view text) {
    return SetWindowTextW(GetDlgItem(dialog, id), text);
}

std::string GetDlgItemTextA(Hwnd dialog, int id) {
    return ToNarrow(kCodePageShiftJis, GetWindowTextW(GetDlgItem(dialog, id)));
}

Bool SetWindowTextW(Hwnd control, std::wstring_view text) {
    if (!IsWindow(control)) return 0;
    const std::wstring copy(text);
    return SendMessage(control, kWmSetText, 0, reinterpret_cast<LParam>(copy.c_str())) != 0 ? 1 : 0;
}

std::wstring GetWindowTextW(Hwnd control) {
    const auto length = static_cast<std::size_t>(SendMessage(control, kWmGetTextLength, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto copied = static_cast<std::size_t>(
        SendMessage(control, kWmGetText, text.size(), reinterpret_cast<LParam>(text.data())));
    text.resize(std::min(copied, length));
    return text;
}

bool GetWindowRecord(Hwnd window, WindowRecord* record) {
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(window);
    if (entry == nullptr) return false;
    *record = entry->record;
    return true;
}

WindowRecord RecordOf(Hwnd window) {
    WindowRecord record;
    GetWindowRecord(window, &record);
    return record;
}

std::vector<Hwnd> ModelWindows() {
    std::lock_guard hold(model().lock);
    return model().order;
}

bool SetControlColours(Hwnd control, std::uint32_t text_rgb, std::uint32_t back_rgb) {
    return UpdateWindowRecord(control, [&](WindowRecord& r) {
        r.coloured = true;
        r.text_colour = text_rgb & 0xFFFFFF;
        r.back_colour = back_rgb & 0xFFFFFF;
    });
}

bool SetControlPicture(Hwnd control, IconPicture picture) {
    auto shared = std::make_shared<const IconPicture>(std::move(picture));
    return UpdateWindowRecord(control, [&](WindowRecord& r) { r.picture = shared; });
}

bool UpdateWindowRecord(Hwnd window, const std::function<void(WindowRecord&)>& change) {
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(window);
    if (entry == nullptr) return false;
    change(entry->record);
    return true;
}

Hwnd GetParent(Hwnd window) {
    return ReadEntry(window, Hwnd{nullptr}, [](Entry& e) { return e.record.parent; });
}

Hwnd SetParent(Hwnd window, Hwnd parent) {
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(window);
    if (entry == nullptr || !entry->model) return nullptr;
    const Hwnd previous = entry->record.parent;
    if (Entry* old = EntryOf(previous)) {
        auto& siblings = old->record.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    if (Entry* added = EntryOf(parent)) added->record.children.push_back(window);
    entry->record.parent = parent;
    return previous;
}

Bool EnableWindow(Hwnd window, bool enable) {
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(window);
    if (entry == nullptr) return 0;
    const bool was_disabled = !entry->record.enabled;
    entry->record.enabled = enable;
    return was_disabled ? 1 : 0;
}

Bool IsWindowEnabled(Hwnd window) {
    return ReadEntry(window, Bool{0}, [](Entry& e) { return e.record.enabled ? 1 : 0; });
}

LParam GetWindowLongPtrA(Hwnd window, int index) {
    switch (index) {
        case kGwlpWndProc:
            return reinterpret_cast<LParam>(GetWindowProc(window));
        case kGwlpId:
            return GetDlgCtrlID(window);
        case kGwlpUserData:
            return ReadEntry(window, LParam{0}, [](Entry& e) { return e.user_data; });
        case kDwlpMsgResult:
            return ReadEntry(window, LParam{0}, [](Entry& e) { return e.msg_result; });
        default:
            return 0;
    }
}

LParam SetWindowLongPtrA(Hwnd window, int index, LParam value) {
    if (index == kGwlpWndProc)
        return reinterpret_cast<LParam>(SetWindowProc(window, reinterpret_cast<WindowProc>(value)));
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(window);
    if (entry == nullptr) return 0;
    LParam* field = index == kGwlpUserData    ? &entry->user_data
                    : index == kDwlpMsgResult ? &entry->msg_result
                                              : nullptr;
    if (field == nullptr) return 0;
    return std::exchange(*field, value);
}

Bool SetWindowPos(Hwnd window, Hwnd, int x, int y, int cx, int cy, Uint flags) {
    if (!IsWindow(window)) return 0;
    const bool child = ReadEntry(window, false, IsChild);
    auto place = [&](Rect rect) {
        if ((flags & kSwpNoMove) == 0) {
            rect = {x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
        }
        if ((flags & kSwpNoSize) == 0) {
            rect.right = rect.left + cx;
            rect.bottom = rect.top + cy;
        }
        return rect;
    };
    if (child) {
        UpdateWindowRecord(window, [&](WindowRecord& r) { r.rect = place(r.rect); });
    } else {
        Rect rect;
        GetWindowRect(window, &rect);
        MoveWindow(window, place(rect));
    }
    if ((flags & kSwpShowWindow) != 0) ShowWindow(window, kSwShow);
    if ((flags & kSwpHideWindow) != 0) ShowWindow(window, kSwHide);
    return 1;
}

Bool GetScreenRect(Hwnd window, Rect* rect) {
    WindowRecord record;
    if (!ReadEntry(window, false, IsChild)) return GetWindowRect(window, rect);
    if (!GetWindowRecord(window, &record)) return 0;
    Rect parent{};
    if (record.parent != nullptr) GetScreenRect(record.parent, &parent);
    *rect = {parent.left + record.rect.left, parent.top + record.rect.top,
             parent.left + record.rect.right, parent.top + record.rect.bottom};
    return 1;
}

Bool GetClientRect(Hwnd window, Rect* rect) {
    Rect screen;
    if (GetScreenRect(window, &screen) == 0) return 0;
    *rect = {0, 0, screen.right - screen.left, screen.bottom - screen.top};
    return 1;
}

Point ScreenToClient(Hwnd window, Point point) {
    Rect screen;
    if (GetScreenRect(window, &screen) == 0) return point;
    return {point.x - screen.left, point.y - screen.top};
}

std::map<int, IconPicture>& IconPictures() {
    static std::map<int, IconPicture> pictures;
    return pictures;
}

void RegisterIconPicture(int id, IconPicture picture) {
    std::lock_guard hold(model().lock);
    IconPictures()[id] = std::move(picture);
}

const IconPicture* FindIconPicture(int id) {
    std::lock_guard hold(model().lock);
    const auto found = IconPictures().find(id);
    return found == IconPictures().end() ? nullptr : &found->second;
}

int SetClassIcon(Hwnd window, int icon) {
    int previous = 0;
    {
        std::lock_guard hold(model().lock);
        Entry* entry = EntryOf(window);
        if (entry == nullptr) return 0;
        previous = std::exchange(entry->record.icon, icon);
    }
    if (const IconPicture* picture = FindIconPicture(icon))
        SetWindowIconPixels(window, static_cast<std::uint32_t>(picture->width),
                            static_cast<std::uint32_t>(picture->height), picture->argb);
    return previous;
}

int GetClassIcon(Hwnd window) {
    return ReadEntry(window, 0, [](Entry& e) { return e.record.icon; });
}

std::shared_ptr<Menu> SetMenu(Hwnd window, std::shared_ptr<Menu> menu) {
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(window);
    return entry == nullptr ? nullptr : std::exchange(entry->record.menu, std::move(menu));
}

std::shared_ptr<Menu> GetMenu(Hwnd window) {
    return ReadEntry(window, std::shared_ptr<Menu>(), [](Entry& e) { return e.record.menu; });
}

Menu* GetSystemMenu(Hwnd window, bool revert) {
    std::lock_guard hold(model().lock);
    Entry* entry = EntryOf(window);
    if (entry == nullptr) return nullptr;
    if (revert) {
        entry->record.system_menu = nullptr;
        return nullptr;
    }
    if (entry->record.system_menu == nullptr) entry->record.system_menu = DefaultSystemMenu();
    return entry->record.system_menu.get();
}

Hwnd SetFocus(Hwnd window) {
    Model& m = model();
    std::lock_guard hold(m.lock);
    return std::exchange(m.focus, IsWindow(window) ? window : nullptr);
}

Hwnd GetFocus() {
    std::lock_guard hold(model().lock);
    return model().focus;
}

Hwnd SetCapture(Hwnd window) {
    std::lock_guard hold(model().lock);
    return std::exchange(model().capture, window);
}

Bool ReleaseCapture() {
    std::lock_guard hold(model().lock);
    model().capture = nullptr;
    return 1;
}

Hwnd GetCapture() {
    std::lock_guard hold(model().lock);
    return model().capture;
}

Hwnd SetActiveWindow(Hwnd window) {
    std::lock_guard hold(model().lock);
    return std::exchange(model().active, IsWindow(window) ? window : nullptr);
}

Hwnd GetActiveWindow() {
    std::lock_guard hold(model().lock);
    return model().active;
}

Hwnd CreateTooltipWindow(Hwnd owner, std::wstring_view text, int max_width, int initial_delay_ms,
                         int auto_pop_ms) {
    Entry entry;
    entry.record.kind = ControlKind::kTooltip;
    entry.record.parent = owner;
    entry.record.style = kWsPopup;
    entry.record.text = text;
    entry.record.tip_width = max_width;
    entry.record.tip_delay = initial_delay_ms;
    entry.record.tip_pop = auto_pop_ms;
    return AddWindow(ControlWindowProc, std::move(entry));
}

void SetDialogView(DialogView* view) {
    std::lock_guard hold(model().lock);
    model().view = view;
}

DialogView* dialog_view() {
    std::lock_guard hold(model().lock);
    return model().view;
}

void MessageBeep() {
    if (DialogView* view = dialog_view()) view->Beep();
}

void reset_dialogs_for_testing() {
    for (Hwnd window : ModelWindows()) {
        if (IsWindow(window) && GetParent(window) == nullptr) DestroyWindow(window);
    }
    Model& m = model();
    std::lock_guard hold(m.lock);
    for (Hwnd window : m.order) DestroyWindowHandle(window);
    m.entries.clear();
    m.order.clear();
    m.focus = m.capture = m.active = nullptr;
    m.view = nullptr;
}

Hwnd CreateControl(Hwnd dialog, ControlKind kind, int id, std::wstring text, Rect rect,
                   Dword style) {
    Entry entry;
    entry.record.kind = kind;
    entry.record.id = id;
    entry.record.parent = dialog;
    entry.record.style = style | kWsChild;
    entry.record.text = std::move(text);
    entry.record.rect = rect;
    entry.record.enabled = (style & kWsDisabled) == 0;
    const Hwnd control = AddWindow(ControlWindowProc, std::move(entry));
    if ((style & kWsVisible) != 0) ShowWindow(control, kSwShowNa);
    return control;
}

}  // namespace win
