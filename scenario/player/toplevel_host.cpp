// The top-level menu stack, its shared caller and the host process.
#include "scenario/player/toplevel_host.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <lua.h>
}

#include "app/frame_hooks.h"
#include "app/loop_flags.h"
#include "app/screen_mode.h"
#include "app/shell_sound.h"
#include "audio_input/di_application.h"
#include "core/toplevel_menu.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/balloon.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resource.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"
#include "script/lua_call.h"
#include "script/lua_script.h"
#include "ui/frame_menu.h"
#include "ui/make_font.h"
#include "ui/widgets.h"

namespace vessik {
namespace {

// Keeps the open top-level menus on one stack and freezes the scene beneath them while a menu
// object exists. Each menu holds strong references to a shared caller and a shared host process,
// while the globals hold those two weakly, so the last menu to be destroyed ends both. Building
// the host captures the screen and saves and locks older menus, balloons and sprites; its
// destructor puts back those still alive. In between, ticks and window messages pass through it to
// the registered handlers, newest first, until one consumes them.
constexpr std::uint32_t kTextureTransformDisable = 0;

std::deque<std::shared_ptr<toplevel_menu_t>> g_stack;
std::weak_ptr<toplevel_t> g_host;
std::weak_ptr<toplevel_menu_t::caller_t> g_caller;

// Red, green and blue halved, alpha kept.
std::uint32_t dimmed(std::uint32_t c) {
    // The mask drops the bit each channel shifts into its neighbour: 0xFF80FF41 becomes
    // 0xFF407F20.
    return ((c >> 1) & 0x7F7F7Fu) | (c & 0xFF000000u);
}

void set_bit(std::uint32_t& flags, std::uint32_t bit, bool on) {
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

}  // namespace

// An unsigned value above the signed 64-bit maximum comes out negative; every other kind gives no
// value, so callers can tell it from zero.
std::optional<std::int64_t> item_integer(const any::CAny& value) {
    if (value.kind() == any::CAny::kInt64) return value.AsInt64();
    if (value.kind() == any::CAny::kUint64) return static_cast<std::int64_t>(value.AsUint64());
    return std::nullopt;
}

bool menu_key_down(int virtual_key) {
    const DIApplication* input = DIApplication::Instance();
    return input != nullptr && virtual_key >= 0 && virtual_key < 256 &&
           (input->keys()[static_cast<std::size_t>(virtual_key)] & 0x80) != 0;
}

std::uint32_t toplevel_font_size() {
    // Adding 0.5 before truncation rounds to the nearest pixel: scale 1.0 gives 25.5 and so 25,
    // while scale 0.25 gives 6 and is raised to 10.
    const double size = std::trunc(app::screen_scale() * 1.25 * 20.0 + 0.5);
    return std::max<std::uint32_t>(10, static_cast<std::uint32_t>(size));
}

void flush_menu_input() {
    if (DIApplication* input = DIApplication::Instance())
        input->Refresh(app::loop_flags().pause != 0);
    const win::Hwnd window = app::main_window();
    win::Msg msg{};
    while (win::PeekMessage(&msg, window, win::kWmKeyDown, win::kWmKeyLast, win::kPmRemove)) {
    }
    while (
        win::PeekMessage(&msg, window, win::kWmLButtonDown, win::kWmMouseHWheel, win::kPmRemove)) {
    }
}

toplevel_menu_t::caller_t::~caller_t() {
    notify_toplevel_menu_listeners(false, finished);
}

std::shared_ptr<toplevel_menu_t::caller_t> get_caller() {
    // Listeners hear of an opening only when a new caller is made; a menu opened over another
    // joins the live caller silently.
    if (auto live = g_caller.lock()) return live;
    auto caller = std::make_shared<toplevel_menu_t::caller_t>();
    notify_toplevel_menu_listeners(true, false);
    g_caller = caller;
    return caller;
}

void mark_caller_finished() {
    // Does nothing when no caller is alive, so call it before the last menu can be released.
    if (auto live = g_caller.lock()) live->finished = true;
}

// The global is filled only after the constructor has returned, so the host's constructor must not
// ask for the host: it would start building another.
std::shared_ptr<toplevel_t> get_toplevel_host() {
    if (auto live = g_host.lock()) return live;
    auto host = std::make_shared<toplevel_t>();
    g_host = host;
    return host;
}

std::deque<std::shared_ptr<toplevel_menu_t>>& toplevel_menu_stack() {
    return g_stack;
}

void push_toplevel_menu(std::shared_ptr<toplevel_menu_t> menu) {
    if (menu == nullptr) return;
    g_stack.push_front(std::move(menu));
    toplevel_menu_opened();
}

void close_all_toplevel_menus() {
    // The loop ends only because close takes the menu off the stack, so an override of close must
    // still do that. The local reference keeps the menu alive while its own close runs.
    while (!g_stack.empty()) {
        const std::shared_ptr<toplevel_menu_t> top = g_stack.front();
        top->close(true);
    }
}

// ---- toplevel_menu_t ----

toplevel_menu_t::toplevel_menu_t(bool player)
    : caller_(get_caller()), player_(player), font_size_(toplevel_font_size()) {
    // The host comes before the widget: its constructor focuses the input blocker, and the menu's
    // widget has to be focused after that to lie above it.
    host_ = get_toplevel_host();
    widget_ = std::make_shared<menu2::CMenu2>(menu2::kAuto, menu2::kAuto, menu2::kAuto,
                                              menu2::kAuto, nullptr);
    // The hook holds the menu weakly: the widget may outlive it briefly.
    widget_->on_select = [this](menu2::CMenu2& widget, bool decided, const menu2::GridT* cell,
                                bool flag) {
        // The lock gives null until a shared pointer owns the menu; after that it keeps the menu
        // alive when the choice closes it.
        const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
        if (keep != nullptr) on_choice(widget, decided, cell, flag);
    };
    menu2::CWidgets::GetInstance().Focus(widget_.get());
    widget_->SetFont(
        menu2::MakeFont(static_cast<std::int32_t>(font_size_), /*preset=*/1, /*bold=*/false));
}

toplevel_menu_t::~toplevel_menu_t() {
    // Order matters: the finished flag is set before the caller is released, and the host is
    // dropped before the caller, so with the last menu the scene is restored before the listeners
    // hear of the close.
    if (close_argument_) caller_->finished = true;
    widget_->on_select = nullptr;
    widget_.reset();
    host_.reset();
    caller_.reset();
}

void toplevel_menu_t::close(bool argument) {
    // Stored even when the menu is not on the stack, because the destructor reads it to decide
    // whether the caller counts as finished.
    close_argument_ = argument;
    const auto it = std::find_if(g_stack.begin(), g_stack.end(),
                                 [this](const auto& menu) { return menu.get() == this; });
    if (it == g_stack.end()) return;
    // The stack's reference may be the last one: keep the menu alive until
    // the erase has finished.
    const std::shared_ptr<toplevel_menu_t> keep = *it;
    g_stack.erase(it);
    // Runs with the menu already off the stack but still held by keep, so its destructor cannot
    // run before this call returns.
    toplevel_menu_closed();
}

// ---- toplevel_menu_ex ----

toplevel_menu_ex::toplevel_menu_ex(bool player) : toplevel_menu_t(player) {
    // The base has made or joined the host, which it keeps alive.
    const std::shared_ptr<toplevel_t> host = get_toplevel_host();
    host_ = host;
    key_ = host->add_message_handler(this);
}

toplevel_menu_ex::~toplevel_menu_ex() {
    // The base class still holds its strong reference at this point, so the handler is emptied
    // before the host can go.
    if (auto host = host_.lock()) host->remove_message_handler(key_);
}

// ---- toplevel_t ----

toplevel_t::toplevel_t() : CProcess("SystemMenu") {
    // The shared pointers own the host: a sweep of the process list only
    // takes it out of the list.
    reference_count = 2;
    capture_background();
    saved_active_ = CMenu::Active();
    for (CMenu* menu : CMenu::List()) {
        // A menu met a second time is skipped, since recording it again would save the already
        // dimmed colours and locked flags as its own.
        const auto [saved, added] = older_menus_.try_emplace(menu);
        if (!added) continue;
        older_menu_t& record = saved->second;
        record.no_input = (menu->flags & CMenu::kNoInput) != 0;
        record.closing = (menu->flags & CMenu::kClosing) != 0;
        menu->flags |= CMenu::kNoInput | CMenu::kClosing;
        for (int i = 0; i < static_cast<int>(menu->items().size()); ++i) {
            CMenu::Item& item = menu->GetItem(i);
            record.colours[i] = item.colour;
            item.colour = dimmed(item.colour);
        }
    }
    // A hidden, inactive widget in front of the scene's widgets keeps them
    // from input; the menus' own widgets are focused above it.
    input_blocker_ =
        std::make_shared<menu2::CMenu2>(0.0f, 0.0f, menu2::kAuto, menu2::kAuto, nullptr);
    input_blocker_->SetVisible(false);
    input_blocker_->cursor_enabled = false;
    menu2::CWidgets::GetInstance().Focus(input_blocker_.get());
    for (CBalloon* balloon : BalloonList()) {
        saved_balloons_[balloon] = (balloon->flags & CBalloon::kHidden) == 0;
        balloon->flags |= CBalloon::kHidden;
    }
    for (ISprite* sprite : ISprite::LiveList()) {
        saved_sprites_[sprite] = {sprite->serial, (sprite->play_flags & ISprite::kVisible) != 0,
                                  (sprite->play_flags & ISprite::kPlaying) != 0};
        sprite->play_flags &= ~(ISprite::kVisible | ISprite::kPlaying);
    }
    flush_menu_input();
}

toplevel_t::~toplevel_t() {
    for (const auto& [sprite, state] : saved_sprites_) {
        if (!ISprite::IsAlive(sprite, state.serial)) continue;
        set_bit(sprite->play_flags, ISprite::kVisible, state.visible);
        set_bit(sprite->play_flags, ISprite::kPlaying, state.playing);
    }
    saved_sprites_.clear();
    // The saved balloon pointers may dangle by now, so each is looked up in the live list before
    // it is dereferenced; the older menus below get the same check.
    const std::vector<CBalloon*> balloons = BalloonList();
    for (const auto& [balloon, shown] : saved_balloons_)
        if (std::find(balloons.begin(), balloons.end(), balloon) != balloons.end())
            set_bit(balloon->flags, CBalloon::kHidden, !shown);
    saved_balloons_.clear();
    input_blocker_.reset();
    const auto& live = CMenu::List();
    for (const auto& [menu, record] : older_menus_) {
        if (std::find(live.begin(), live.end(), menu) == live.end()) continue;
        set_bit(menu->flags, CMenu::kNoInput, record.no_input);
        set_bit(menu->flags, CMenu::kClosing, record.closing);
        // Items may have been removed since, so indices past the current end are dropped.
        for (const auto& [index, colour] : record.colours)
            if (index < static_cast<int>(menu->items().size()))
                menu->GetItem(index).colour = colour;
    }
    older_menus_.clear();
    if (saved_active_ != nullptr &&
        std::find(live.begin(), live.end(), saved_active_) != live.end())
        CMenu::Activate(saved_active_);
    if (background_ != nullptr) background_->Release();
    background_ = nullptr;
    flush_menu_input();
    // Posted after the flush and once only, however many settings messages the host saw while it
    // lived.
    if (settings_changed_) win::PostMessage(app::main_window(), kMsgSettingsChanged, 0, 0);
}

int toplevel_t::add_message_handler(message_handler_i* handler) {
    if (handler == nullptr) return 0;
    // Keys count down from -1 and the map sorts ascending, so the newest handler is found first; a
    // key is not given out twice, even after its handler is removed.
    const int key = last_key_ - 1;
    last_key_ = key;
    handlers_[key] = handler;
    return key;
}

void toplevel_t::remove_message_handler(int key) {
    // The entry is emptied rather than erased; a walk in progress then finds null and skips it. An
    // unknown key, such as 0, changes nothing.
    const auto it = handlers_.find(key);
    if (it != handlers_.end()) it->second = nullptr;
}

bool toplevel_t::dispatch_message(win::Hwnd window, win::Uint message, win::WParam wparam,
                                  win::LParam lparam) {
    // A handler may add or empty handlers; walk by key, not by iterator.
    auto it = handlers_.begin();
    // With keys -3, -2 and -1 the walk goes in that order. A handler added during the walk gets
    // -4, which lies behind the current key, so it first sees the next message.
    while (it != handlers_.end()) {
        const int key = it->first;
        message_handler_i* const handler = it->second;
        if (handler != nullptr && !handler->on_message(window, message, wparam, lparam))
            return false;
        it = handlers_.upper_bound(key);
    }
    return true;
}

int toplevel_t::Update(double dt) {
    // A handler may close the last menu and so drop the last outside reference; keep holds the
    // host until the dispatch has returned.
    const std::shared_ptr<toplevel_t> keep = shared_from_this();
    // Handlers get the address of this local, valid only during the dispatch, so they must not
    // store it.
    double frame_time = dt;
    return dispatch_message(app::main_window(), kMsgMenuTick, 0,
                            reinterpret_cast<win::LParam>(&frame_time))
               ? 1
               : 0;
}

void toplevel_t::capture_background() {
    if (d3d_app == nullptr || d3d_app->device == nullptr) return;
    gpu::Device& device = *d3d_app->device;
    const app::screen_size_t screen = app::base_screen_size();
    // Integer halving loses a pixel on odd sizes; the scale set below is the true ratio, so a
    // width of 1281 gives 640 and a scale of about 2.0016.
    const int width = screen.width / 2, height = screen.height / 2;
    if (width <= 0 || height <= 0) return;
    D3DTexture* texture = nullptr;
    if (gpu::Failed(CreateEmptyTexture(&texture, static_cast<std::uint32_t>(width),
                                       static_cast<std::uint32_t>(height), gpu::kUsageRenderTarget,
                                       gpu::kFmtUnknown, gpu::Pool::kDefault))) {
        if (texture != nullptr) texture->Release();
        return;
    }
    gpu::Ref<gpu::Surface> back, target;
    auto* device_texture = static_cast<gpu::Texture*>(texture->texture.Get());
    const bool copied = gpu::Succeeded(device.GetBackBuffer(0, 0, 0, back.Put())) &&
                        back.Get() != nullptr && device_texture != nullptr &&
                        gpu::Succeeded(device_texture->GetSurfaceLevel(0, target.Put())) &&
                        gpu::Succeeded(device.StretchRect(back.Get(), nullptr, target.Get(),
                                                          nullptr, gpu::kTexFLinear));
    D3DPlane* plane = nullptr;
    if (copied && gpu::Failed(CreateQuadPlane(texture, &plane, nullptr)) && plane != nullptr) {
        plane->Release();
        plane = nullptr;
    }
    texture->Release();
    if (plane == nullptr) return;
    plane->SetName("System menu BG");
    plane->texture->SetName("System menu BG");
    plane->scale[0] = static_cast<float>(screen.width) / static_cast<float>(width);
    plane->scale[1] = static_cast<float>(screen.height) / static_cast<float>(height);
    plane->flags |= D3DPlane::kTransformPending;
    background_ = plane;
}

// Five faint copies, the centre one and four shifted by d, blur the capture.
void toplevel_t::draw_background() {
    graphic::state_stack_t states;
    states.sampler(0, gpu::kSampMinFilter, gpu::kTexFLinear);
    states.sampler(0, gpu::kSampMagFilter, gpu::kTexFLinear);
    D3DPlane& plane = *background_;
    const float stored[2] = {plane.position[0], plane.position[1]};
    const float x = stored[0] + 0.5f, y = stored[1] + 0.5f;
    const float d = static_cast<float>(app::screen_scale() * 1.25) * 1.5f;
    const float offsets[5][2] = {{x, y}, {x, y + d}, {x, y - d}, {x + d, y}, {x - d, y}};
    // Alpha 32 of 255 lets each copy cover about an eighth. Where the capture is opaque, five of
    // them over the black clear leave 1 - (223/255)^5, about 49 percent of the scene's brightness.
    plane.colour = (plane.colour & 0x00FFFFFFu) | (32u << 24);
    plane.flags |= D3DPlane::kAlphaPending;
    for (const auto& at : offsets) {
        plane.position[0] = at[0];
        plane.position[1] = at[1];
        plane.flags |= D3DPlane::kTransformPending;
        plane.Draw(/*set_blending=*/false);
    }
    // Alpha goes back to full and the position to its stored value; without that the next frame
    // would start from the last shifted copy and the picture would drift.
    plane.colour |= 0xFF000000u;
    plane.position[0] = stored[0];
    plane.position[1] = stored[1];
    plane.flags |= D3DPlane::kAlphaPending | D3DPlane::kTransformPending;
}

int toplevel_t::Draw() {
    // The scene beneath is not drawn again: its capture stands for it, or
    // the black ground when there is none.
    if (d3d_app == nullptr || d3d_app->device == nullptr) return 0;
    gpu::Device& device = *d3d_app->device;
    gpu::Ref<gpu::Surface> back;
    // The clear below acts on the current render target, so the back buffer has to be bound first.
    if (gpu::Succeeded(device.GetBackBuffer(0, 0, 0, back.Put())) && back.Get() != nullptr)
        device.SetRenderTarget(0, back.Get());
    graphic::state_stack_t states;
    states.render(gpu::kRsLighting, 0);
    states.render(gpu::kRsAlphaRef, 0);
    states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    states.render(gpu::kRsFogEnable, 0);
    states.render(gpu::kRsCullMode, gpu::kCullCcw);
    states.render(gpu::kRsSpecularEnable, 0);
    states.render(gpu::kRsStencilEnable, 0);
    states.render(gpu::kRsZEnable, gpu::kZbTrue);
    states.render(gpu::kRsZFunc, gpu::kCmpAlways);
    states.render(gpu::kRsZWriteEnable, 0);
    states.render(gpu::kRsSeparateAlphaBlendEnable, 0);
    states.render(gpu::kRsAlphaBlendEnable, 1);
    states.render(gpu::kRsAlphaTestEnable, 0);
    states.render(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
    states.sampler(0, gpu::kSampAddressU, gpu::kTAddressWrap);
    states.sampler(0, gpu::kSampAddressV, gpu::kTAddressWrap);
    states.sampler(0, gpu::kSampMinFilter, gpu::kTexFPoint);
    states.sampler(0, gpu::kSampMagFilter, gpu::kTexFPoint);
    states.modulating_stage(0);
    states.stage(0, gpu::kTssTexCoordIndex, 0);
    states.stage(0, gpu::kTssTextureTransformFlags, kTextureTransformDisable);
    device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    if (background_ != nullptr) draw_background();
    return 0;
}

int toplevel_t::Input(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) {
    const std::shared_ptr<toplevel_t> keep = shared_from_this();
    // Noted before the dispatch, so a handler that consumes the message cannot hide it from the
    // destructor's repost.
    if (message == kMsgSettingsChanged) settings_changed_ = true;
    return dispatch_message(window, message, wparam, lparam) ? 1 : 0;
}

// ---- system voices ----

bool play_system_voice(const char* event, const char* fallback) {
    bool spoke = false;
    CLuaScript* host = GetScriptHost();
    lua_State* state = host != nullptr ? host->state() : nullptr;
    if (state != nullptr) {
        const int top = lua_gettop(state);
        lua_getglobal(state, "system_voice");
        if (lua_istable(state, -1)) {
            lua_getfield(state, -1, event);
            if (lua_isfunction(state, -1)) {
                lua::call_t call(state);
                lua_pushvalue(state, -1);
                const lua::call_result_t result = call.call();
                // Only a real boolean true counts as spoken; a number, a string or no result lets
                // the fallback play.
                spoke = result.ok && result.count >= 1 && lua_isboolean(state, result.base + 1) &&
                        lua_toboolean(state, result.base + 1) != 0;
            }
        }
        lua_settop(state, top);
    }
    if (!spoke && fallback != nullptr) app::shell_sound().play_system_sound(fallback);
    return spoke;
}

}  // namespace vessik
