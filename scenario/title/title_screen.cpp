// The title screen process: its state, frame update, drawing and the window
// messages of mouse and keys.
#include "scenario/title/title_screen.h"

#include <cmath>
#include <cstring>

#include "app/frame_hooks.h"
#include "app/loop_flags.h"
#include "app/main_window.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/shell_sound.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/balloon.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/gpu/device.h"
#include "platform/gpu/math.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/screen_draw_state.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_input.h"
#include "scenario/title/title_menu.h"
#include "script/script_variables.h"
#include "ui/frame_menu.h"
#include "vlib/path_table.h"

namespace {

constexpr int kLayerCount = 16;
constexpr int kEffectLayer = 8;
constexpr int kEffectPass = 5;
constexpr int kAllEffectGroups = -1;
constexpr int kEffectLayerAll = static_cast<int>(0x80000000u);
constexpr std::uint32_t kNoneSelected = 0;
// Typing this (in any case) on the title marks every title flag.
constexpr char kOpenAllCode[] = "brimtask";
constexpr std::size_t kOpenAllLength = sizeof kOpenAllCode - 1;

// The state and the process are made separately: InitTitle creates the state, ExecTitle the
// process. The destructor of the current process frees the state with it.
std::unique_ptr<TitleScreen> g_screen;
// Not an owner. It also marks which process is current: the destructor and CallPickedLabels
// compare against it to notice that the title was replaced.
CTitleProcess* g_process = nullptr;
std::unique_ptr<CBalloon> g_balloon;
// While set, key and button presses do nothing, and a release only clears its held flag.
bool g_guard = false;
// Cleared at the start of Update and set by Draw, so that Update can tell whether its picture is
// already up to date.
bool g_drawn = false;  // drawn in this frame
TitlePadRepeat g_repeat;

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

const char* TopProcessName() {
    const std::vector<CProcess*>& list = ProcessList();
    return list.empty() ? "" : list.back()->Name();
}

// Compares only the last eight characters typed, lowering A to Z first, so "xxBrimTask" matches.
// The buffer is emptied on a match, otherwise the same text would match again in the next update.
bool TypedOpenAllCode() {
    std::string& typed = app::main_window_state().typed;
    if (typed.size() < kOpenAllLength) return false;
    const std::string tail = typed.substr(typed.size() - kOpenAllLength);
    for (std::size_t i = 0; i < kOpenAllLength; ++i) {
        const char c = tail[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kOpenAllCode[i]) return false;
    }
    typed.clear();
    return true;
}

void MoveMouseToItself() {
    const win::Point at = win::GetCursorPos();
    win::SetCursorPos(at.x, at.y);
}

// Input takes this position instead of the one in the message, so a message that waited in the
// queue is handled where the pointer is now.
win::Point MousePosition() {
    win::Point at = win::GetCursorPos();
    win::ScreenToClient(app::main_window(), &at);
    return at;
}

void CaptureBackground(const char* layer) {
    CaptureLayer(layer, nullptr, /*priority=*/0, /*scale=*/1.0);
}

void DrawAndCapture(CTitleProcess& process, const char* layer) {
    process.Draw();
    CaptureBackground(layer);
}

// Pictures are flat and stacked purely by drawing order, hence no depth test. With culling off, a
// quad shows whichever way its corners wind.
void Set2DState(gpu::Device& device) {
    const gpu::Matrix identity = gpu::MatrixIdentity();
    device.SetTransform(gpu::kTsWorld, &identity);
    device.SetTransform(gpu::kTsView, &identity);
    SetScreenDrawState(device);
    device.SetRenderState(gpu::kRsLighting, 0);
    device.SetRenderState(gpu::kRsZEnable, 0);
    device.SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
}

void SetViewports(gpu::Device& device) {
    const app::screen_size_t size = app::base_screen_size();
    const gpu::Viewport whole{
        0, 0, static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height),
        0, 1};
    // A clear reaches only the current viewport, so the whole screen is set first to blacken the
    // letterbox bars. The second viewport then confines drawing to the game area. With a box
    // starting at 0,0 nothing is cleared.
    device.SetViewport(&whole);
    const app::content_rect_t& box = app::content_rect();
    if (box.left != 0 || box.top != 0)
        device.Clear(0, nullptr, gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    const gpu::Viewport game{static_cast<std::uint32_t>(box.left),
                             static_cast<std::uint32_t>(box.top),
                             static_cast<std::uint32_t>(box.right - box.left),
                             static_cast<std::uint32_t>(box.bottom - box.top),
                             0,
                             1};
    device.SetViewport(&game);
}

void DrawEffects(gpu::Device& device) {
    vessik::core::scene_effects_i* effects = vessik::core::scene_effects();
    if (effects == nullptr) return;
    effects->update_effect_camera();
    // Effects add their light to what is already drawn. The usual blend must come back afterwards,
    // because the items of the layers from kEffectLayer up are drawn next.
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendOne);
    effects->draw_effect_pass(kEffectPass, kAllEffectGroups);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    effects->clear_effect_camera_changed();
}

bool HasPicture(const TitleItem& item, int index) {
    return item.pictures[static_cast<std::size_t>(index)] != nullptr;
}

// Gives null for -1 and for an index past the end, so the indices kept in the screen state can be
// looked up even after the item list has shrunk.
const TitleItem* ItemAt(std::int32_t index) {
    if (!g_screen || index < 0 || static_cast<std::size_t>(index) >= g_screen->items.size())
        return nullptr;
    return g_screen->items[static_cast<std::size_t>(index)].get();
}

// The timer restarts and the balloon closes only on a real change; otherwise each small mouse move
// inside an item would restart its pulse and animation.
void SetHovered(std::int32_t index) {
    if (g_screen->hovered == index) return;
    g_screen->hovered = index;
    g_screen->hover_time = 0;
    CloseTitleBalloon();
}

// The last pickable item (by `result`) whose rectangle holds the point.
template <typename Result>
std::int32_t LastPickable(win::Point at, Result result) {
    // Searches from the end, as a later item lies above an earlier one of its layer. Unlike
    // TitleHitTest, it looks through items whose result is -1, so such an item does not block a
    // pickable one under it.
    for (std::size_t i = g_screen->items.size(); i-- > 0;) {
        const TitleItem& item = *g_screen->items[i];
        if (result(item) != -1 && win::PtInRect(item.hit, at)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// While a press is pending, only the pressed item can be hovered: dragging from item 3 onto item 5
// hovers nothing, and moving back hovers item 3 again.
void UpdateHover(win::Point at) {
    if (g_screen->pressed == -1) {
        SetHovered(TitleHitTest(at));
        return;
    }
    const TitleItem* pressed = ItemAt(g_screen->pressed);
    SetHovered(pressed != nullptr && win::PtInRect(pressed->hit, at) ? g_screen->pressed : -1);
}

void OnMouseMove(win::Point at) {
    // The state before the move is kept to decide on the sound: it plays on entering a selectable
    // item or passing straight from one to another, but not while moving within one.
    const bool was_selectable = IsHoveredItemSelectable();
    const std::int32_t was = g_screen->hovered;
    UpdateHover(at);
    const bool selectable = IsHoveredItemSelectable();
    app::SetCursorState(selectable ? 2 : 1);
    if (selectable && (!was_selectable || was != g_screen->hovered))
        app::shell_sound().play_system_sound("se004");
}

void OnLeftDown(win::Point at) {
    // left_held stays set until the release, so further press messages in between are ignored.
    // MenuEvent sets it too, to swallow the click that closed the sub-menu.
    if (g_guard || g_screen->left_held) return;
    g_screen->left_held = true;
    const std::int32_t hit = TitleHitTest(at);
    if (hit != -1) g_screen->hovered = hit;
    g_screen->pressed = hit;
}

void OnLeftUp(win::Point at) {
    // Cleared even under the guard; if it stayed set, OnLeftDown would refuse the next press.
    g_screen->left_held = false;
    if (g_guard) return;
    const std::int32_t found = LastPickable(at, [](const TitleItem& i) { return i.left_result; });
    if (found == -1) {
        g_screen->pressed = -1;
        SetHovered(TitleHitTest(at));
        return;
    }
    // A click counts only when press and release fall on the same item. Pressing item 2 and
    // releasing over item 4 just moves the hover to 4.
    if (g_screen->pressed != found) {
        g_screen->hovered = found;
        g_screen->pressed = -1;
        return;
    }
    // chosen waits here until Update runs CallPickedLabels, while shown_pressed keeps the pressed
    // picture on screen. Result is set now, before the label is called, so the script can read it.
    g_screen->shown_pressed = g_screen->hovered = g_screen->chosen = found;
    g_screen->pressed = -1;
    SetScriptVar("Result", g_screen->items[static_cast<std::size_t>(found)]->left_result);
    app::shell_sound().play_system_sound("se001");
}

// A right click picks on the press, not on the release, and goes by right_result. It leaves
// pressed and shown_pressed alone, so no pressed picture appears.
void OnRightDown(win::Point at) {
    if (g_guard || g_screen->right_held) return;
    g_screen->right_held = true;
    const std::int32_t found = LastPickable(at, [](const TitleItem& i) { return i.right_result; });
    if (found == -1) return;
    g_screen->chosen = found;
    SetScriptVar("Result", g_screen->items[static_cast<std::size_t>(found)]->right_result);
    app::shell_sound().play_system_sound("se002");
}

// A script label called as a sub-call of the scenario, from the script's
// path, else from the top call frame's script.
bool CallTitleLabel(const std::string& script, const std::string& label) {
    const char* path = CPathTable::Get(path_category::kScript, script.c_str());
    return CallScenarioScript(path[0] != '\0' ? path : nullptr, label.c_str());
}

// Calls the picked item's label and the sub-menu's "_mecall"; draws the
// title after a call and captures it after an item's. False when a called
// script replaced or ended the title.
bool CallPickedLabels(CTitleProcess& process) {
    bool item_called = false;
    bool menu_called = false;
    const TitleItem* chosen = ItemAt(g_screen->chosen);
    if (chosen != nullptr && !chosen->label.empty()) {
        // Copied because the called script may clear or replace the items, which would destroy the
        // strings of the chosen one during the call.
        const std::string script = chosen->script, label = chosen->label;
        g_screen->last_chosen = g_screen->chosen;
        // Reset before the call, so the next update does not call the same label again and a value
        // set during the call is not overwritten.
        g_screen->chosen = -1;
        item_called = true;
        CallTitleLabel(script, label);
        // The script may have run InitTitle, which detaches this process and builds a new state.
        // Nothing of the old title may be used until this check has passed.
        if (g_process != &process || !g_screen) return false;
    }
    // Read after the item's label has run: when that script calls MeMenu on an item with a single
    // name, result is already 0 and "_mecall" follows in the same update.
    const std::int32_t result = title_menu_state().result;
    if (result != -1) {
        SetScriptVar("Result", result);
        CloseTitleBalloon();
        // Puts the pending result back to -1, otherwise "_mecall" would be called again in every
        // update.
        ResetTitleMenu();
        menu_called = CallTitleLabel("title", "_mecall");
        if (g_process != &process || !g_screen) return false;
    }
    if (item_called || menu_called) {
        process.Draw();
        if (item_called) CaptureBackground("BG");
    }
    return true;
}

}  // namespace

TitleScreen* title_screen() {
    return g_screen.get();
}

CTitleProcess* title_process() {
    return g_process;
}

std::unique_ptr<CBalloon>& title_balloon() {
    return g_balloon;
}

void CloseTitleBalloon() {
    g_balloon.reset();
}

bool& title_input_guard() {
    return g_guard;
}

CTitleProcess::CTitleProcess() : CProcess("Title") {}

CTitleProcess::~CTitleProcess() {
    // A process that InitTitle already replaced owns nothing any more.
    if (g_process != this) return;
    g_process = nullptr;
    CloseTitleBalloon();
    ResetTitleMenu();
    g_screen.reset();
}

int CTitleProcess::Update(double dt) {
    g_drawn = false;
    if (TypedOpenAllCode()) OpenAllTitleFlags();
    // The returned step, not dt itself, drives the hover time, the item animations and the effects
    // below, so they all keep the same pace. g_repeat carries the input state from one update to
    // the next.
    const double step = TranslateTitleInput(CurrentTitleInput(), g_repeat, dt);
    if (g_screen) {
        g_screen->hover_time += step;
        for (const auto& item : g_screen->items) AdvanceTitleAnims(item->anims, step);
    }
    if (vessik::core::scene_effects_i* effects = vessik::core::scene_effects()) {
        effects->update_effect_camera();
        const int selector = vessik::core::effect_group_selector();
        // The selector is shared state, so it is widened to all groups just for this update and
        // then put back for its other users.
        vessik::core::effect_group_selector() = kEffectLayerAll;
        effects->update_all_effects(step);
        vessik::core::effect_group_selector() = selector;
        effects->clear_effect_camera_changed();
    }
    // The last picture is kept in "BG" before the title goes. The release can destroy this object
    // and the screen state, so the method returns without touching either again.
    if (g_screen && g_screen->exit) {
        DrawAndCapture(*this, "BG");
        ReleaseProcess(this);
        return 1;
    }
    // Picks are acted on only while the title is the top process; under another process they stay
    // pending in the state.
    if (g_screen && std::strcmp(TopProcessName(), "Title") == 0) {
        // Held while the labels run: a script that starts a new title
        // (InitTitle) must not destroy this process under its own update.
        ++reference_count;
        const bool still_current = CallPickedLabels(*this);
        ReleaseProcess(this);
        // After the release this object may be gone, so no member may be read or written on this
        // path.
        if (!still_current) return 1;
    }
    // Asked again, because the labels may have started another process. If something other than
    // the system menu now covers the title, it leaves its picture in "BG" and switches itself off
    // until ActiveMouse. An update that has already drawn skips this.
    const char* top = TopProcessName();
    if (!g_drawn && std::strcmp(top, "Title") != 0 && std::strcmp(top, "SystemMenu") != 0) {
        DrawAndCapture(*this, "BG");
        active = visible = false;
    }
    return 1;
}

int CTitleProcess::Draw() {
    g_drawn = true;
    if (!g_screen) return 1;
    DrawTitleScreen();
    // Drawn last so that it lies over all items.
    if (g_balloon) g_balloon->Draw();
    return 1;
}

int CTitleProcess::Input(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
    // Returns 1 when it does not act on a message and 0 when it has dealt with it or swallowed it.
    // During a pause or with the sub-menu open, the title leaves its input alone.
    if (app::loop_flags().pause != 0 || IsTitleMenuOpen() || !g_screen) return 1;
    const win::Point at = MousePosition();
    switch (message) {
        case win::kWmKeyDown: {
            if (g_guard) return 0;
            const auto key = static_cast<std::uint32_t>(wparam);
            // With a menu active, up and down belong to that menu and must not move the title's
            // cursor as well.
            if (CMenu::Active() != nullptr && (key == win::kVkUp || key == win::kVkDown)) return 0;
            // The menu key acts as Escape, which is among the keys InitTitle gives the cursor.
            const std::uint32_t as = key == win::kVkApps ? win::kVkEscape : key;
            g_screen->cursor.OnKey(app::main_window(), at, as);
            return 0;
        }
        case win::kWmMouseMove:
            OnMouseMove(at);
            return 0;
        case win::kWmLButtonDown:
            OnLeftDown(at);
            return 0;
        case win::kWmLButtonUp:
            OnLeftUp(at);
            return 0;
        case win::kWmRButtonDown:
            OnRightDown(at);
            return 0;
        case win::kWmRButtonUp:
            // The pick was made on the press; the release only allows the next one.
            g_screen->right_held = false;
            return 0;
        default:
            return 1;
    }
}

void InitTitle() {
    if (g_process != nullptr) {
        // Normally this destroys the old process, whose destructor clears g_process and the state.
        // During a label call, the extra reference taken in Update keeps it alive, and the block
        // below does that work instead. Once detached, its later destruction leaves the new screen
        // alone.
        ReleaseProcess(g_process);
        // Still alive: held by its own update, which called the script
        // running here. It is detached; its state goes now.
        if (g_process != nullptr) {
            g_process = nullptr;
            CloseTitleBalloon();
            ResetTitleMenu();
        }
    }
    g_screen = std::make_unique<TitleScreen>();
    g_screen->cursor.keys = {win::kVkLeft, win::kVkUp,     win::kVkRight,
                             win::kVkDown, win::kVkReturn, win::kVkEscape};
    const app::content_rect_t& box = app::content_rect();
    g_screen->cursor.screen_width = box.right - box.left;
    g_screen->cursor.screen_height = box.bottom - box.top;
}

// Draws the same picture as CTitleProcess::Draw but stores it as "title", not "BG", and does not
// mark the frame as drawn.
void CaptureTitle() {
    if (!g_screen) return;
    DrawTitleScreen();
    if (g_balloon) g_balloon->Draw();
    CaptureBackground("title");
}

// Does nothing while a title process exists. InitTitle has to come first: without a screen state
// the process is created, but Result is not reset.
void ExecTitle() {
    if (g_process != nullptr) return;
    g_process = new CTitleProcess();  // owned by the process list
    if (!g_screen) return;
    SetScriptVar("Result", 0);
    MoveMouseToItself();
}

void ExitTitle() {
    // Only a request: the next Update captures the picture and releases the process, so a script
    // can call this while the title is still running.
    if (g_screen) g_screen->exit = true;
}

void InitMouse() {
    if (!g_screen) return;
    // All five are positions in the item list and lose their meaning when the list is rebuilt. The
    // held flags describe the physical buttons and are left alone.
    g_screen->hovered = g_screen->pressed = g_screen->shown_pressed = g_screen->chosen =
        g_screen->last_chosen = -1;
}

void ActiveMouse() {
    // Without a title nothing waits for the mouse.
    if (g_process == nullptr) return;
    MoveMouseToItself();
    // The guard keeps a press or key still under way from acting on the title that has just come
    // back.
    g_guard = true;
    // Undoes the switching off that Update does when another process covers the title.
    g_process->active = g_process->visible = true;
}

void BeginAddTitleItem() {
    // Marks how many items are old. They stay in the list, and so on screen, while new ones are
    // appended behind them; EndAddTitleItem then removes them.
    if (g_screen) g_screen->kept_count = static_cast<std::uint32_t>(g_screen->items.size());
}

void EndAddTitleItem() {
    if (!g_screen) return;
    auto& items = g_screen->items;
    // With 5 old items and 3 added, the first 5 go and the 3 new ones move to the front. If
    // nothing was added, the count equals the size and the old items stay.
    if (g_screen->kept_count != 0 && g_screen->kept_count < items.size())
        items.erase(items.begin(), items.begin() + g_screen->kept_count);
    g_screen->kept_count = 0;
    CCursor& cursor = g_screen->cursor;
    cursor.items.clear();
    for (const auto& item : items) {
        // The cursor gets only items that a left click can pick, so its entries can have other
        // positions than the same items in the screen's list.
        if (item->left_result == -1) continue;
        // The two paging results tie their items to the Page Up and Page Down keys; other items
        // get no key of their own.
        const std::uint32_t key = item->left_result == TitleItem::kPageUpResult     ? win::kVkPrior
                                  : item->left_result == TitleItem::kPageDownResult ? win::kVkNext
                                                                                    : kNoneSelected;
        cursor.AddItem(item->hit, key);
    }
    cursor.LinkItems();
    // Erasing the old items shifted the positions, so a remembered index could now mean a
    // different item.
    InitMouse();
    CloseTitleBalloon();
}

void ClearTitleItems() {
    if (!g_screen) return;
    g_screen->items.clear();
    // Without this, a count from before the clearing could make EndAddTitleItem erase freshly
    // added items.
    g_screen->kept_count = 0;
}

void DrawTitleScreen() {
    gpu::Device* device = Device();
    if (device == nullptr || !g_screen) return;
    Set2DState(*device);
    SetViewports(*device);
    const std::int32_t hovered = g_screen->hovered;
    const std::int32_t shown = g_screen->shown_pressed;
    const TitleItem* hovered_item = ItemAt(hovered);
    const TitleItem* shown_item = ItemAt(shown);
    const bool hover_picture = hovered_item != nullptr && HasPicture(*hovered_item, 1);
    const bool pressed_picture = shown_item != nullptr && HasPicture(*shown_item, 2);
    // Layers 0 to 7 lie under the effects and 8 to 15 over them; an item with a layer outside 0 to
    // 15 is not drawn in this pass. Within a layer, list order decides, so later items cover
    // earlier ones.
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (layer == kEffectLayer) DrawEffects(*device);
        for (std::size_t i = 0; i < g_screen->items.size(); ++i) {
            const TitleItem& item = *g_screen->items[i];
            if (item.layer != layer) continue;
            const auto index = static_cast<std::int32_t>(i);
            // Left out here because its special picture is drawn after all layers, on top of
            // everything. An item without such a picture keeps its normal one in its own layer.
            if ((index == hovered && hover_picture) || (index == shown && pressed_picture))
                continue;
            DrawTitleItem(item, 0, 0, 0);
        }
    }
    // If one item is both hovered and shown pressed, the pressed picture wins and the hover
    // picture is skipped.
    if (hover_picture && !(hovered == shown && pressed_picture)) {
        // The glow starts at 255 when the hover begins, falls to 0 after about 0.52 seconds (3t is
        // a quarter turn) and is full again at about 1.05 seconds.
        const double pulse = std::fabs(std::cos(3 * g_screen->hover_time)) * 255;
        DrawTitleItem(*hovered_item, g_screen->hover_time, 1, static_cast<std::uint32_t>(pulse));
    }
    if (pressed_picture) DrawTitleItem(*shown_item, 0, 2, 255);
}

// Goes by list order alone, not by layer, and counts items whose left_result is -1. Such an item
// can therefore be hovered and hide the ones beneath it; IsHoveredItemSelectable tells the two
// kinds apart.
std::int32_t TitleHitTest(win::Point point) {
    if (!g_screen) return -1;
    for (std::size_t i = g_screen->items.size(); i-- > 0;)
        if (win::PtInRect(g_screen->items[i]->hit, point)) return static_cast<std::int32_t>(i);
    return -1;
}

bool IsHoveredItemSelectable() {
    const TitleItem* item = ItemAt(g_screen ? g_screen->hovered : -1);
    return item != nullptr && item->left_result != -1;
}

void reset_title_screen_for_testing() {
    delete g_process;  // leaves the process list, clears the pointer and the screen
    // Needed when InitTitle ran without ExecTitle: no process exists then, and deleting the null
    // pointer frees nothing.
    g_screen.reset();
    g_balloon.reset();
    g_guard = false;
    g_drawn = false;
    g_repeat = {};
}
