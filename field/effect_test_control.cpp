// The effect test's control: leaving the scene, walking the player with the
// keys or the pad stick over the collision mesh, turning the camera with
// the keys, the player's motions (stand, run, test motions with Shift and a
// digit) and the typed word "testmode".
//
// Mouse walking and the mouse orbit are not in this control yet: the mouse
// leaves the scene and shows the cursor, and nothing else.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "app/frame_hooks.h"
#include "app/main_window.h"
#include "app/mouse_cursor.h"
#include "app/shell_sound.h"
#include "audio_input/di_application.h"
#include "core/process.h"
#include "effect/engine/sound_effect.h"
#include "field/effect_test_scene.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_environment.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"
#include "platform/win/window_display.h"
#include "script/script_variables.h"

namespace ombrel {

namespace {

constexpr int kVkEscape = 27;
constexpr int kVkPrior = 33, kVkNext = 34;
constexpr int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;
constexpr int kVkNumpad0 = 96;
constexpr int kVkThrough = 'C';  // held: walk through the collision mesh
constexpr int kStick = 1000;
constexpr int kStickDeadZone = 500;

// The requested test motion (1 to 10, 0 none), its loop flag and the
// test-mode toggle.
int g_motion_request = 0;
bool g_motion_loop = false;
bool g_test_mode = false;

// The mouse orbit: whether a drag runs, the cursor at the last update, and
// the wheel's zoom still to apply (distance units).
struct OrbitDrag {
    bool dragging = false;
    win::Point last{};
    float pending_zoom = 0.0f;
};
OrbitDrag g_orbit;

const char* const kModelMotions[10] = {"ATTACK01", "ATTACK02", "ATTACK03", "ATTACK04", "CAST",
                                       "DAMAGE",   "DEATH",    "THROW",    nullptr,    nullptr};
const char* const kSpriteMotions[10] = {"ATTACK0_%d", "ATTACK10_%d", "CAST0_%d", "CAST1_%d",
                                        "DAMAGE_%d",  "DEFENSE_%d",  "JUMP0_%d", "JUMP1_%d",
                                        "FAINT_%d",   "BASIC_%d"};

struct Input {
    const DIApplication* di = DIApplication::Instance();
    bool Held(int key) const { return di != nullptr && (di->keys()[key] & 0x80) != 0; }
    bool Pressed(int key) const { return Held(key) && (di->previous_keys()[key] & 0x80) == 0; }
    bool Button(int b) const { return di != nullptr && di->mouse().buttons[b] != 0; }
    bool ButtonPressed(int b) const { return Button(b) && di->previous_mouse().buttons[b] == 0; }
    bool ButtonReleased(int b) const {
        return di != nullptr && !Button(b) && di->previous_mouse().buttons[b] != 0;
    }
    bool PadHeld(int b) const { return di != nullptr && di->pad().joy.buttons[b] != 0; }
    bool PadPressed(int b) const { return PadHeld(b) && di->previous_pad().joy.buttons[b] == 0; }
    bool Shift() const { return Held(0x10) || Held(0xA0) || Held(0xA1); }
    bool Ctrl() const { return Held(0x11) || Held(0xA2) || Held(0xA3); }
};

bool MouseIdle(const Input& in) {
    if (in.di == nullptr) return true;
    if (in.di->mouse().wheel != 0) return false;
    for (std::uint8_t b : in.di->mouse().buttons) {
        if (b != 0) return false;
    }
    return true;
}

bool AllIdle(const Input& in) {
    if (!MouseIdle(in)) return false;
    if (in.di == nullptr) return true;
    for (int key : {38, 40, 37, 39, 13, 27, 8, 32, 9, 34, 33, 36, 35, 195}) {
        if (in.Held(key)) return false;
    }
    for (int key = 97; key <= 105; ++key) {
        if (in.Held(key)) return false;
    }
    const auto& joy = in.di->pad().joy;
    if (std::abs(joy.x) >= kStickDeadZone || std::abs(joy.y) >= kStickDeadZone) return false;
    for (auto b : joy.buttons) {
        if (b != 0) return false;
    }
    return true;
}

// Keys and stick as (x, y) in ±1000 units; false when both are 0.
bool ReadMoveInput(const Input& in, int* x, int* y) {
    *x = *y = 0;
    if (in.di == nullptr) return false;
    const auto& joy = in.di->pad().joy;
    if (std::abs(joy.x) >= kStickDeadZone || std::abs(joy.y) >= kStickDeadZone) {
        *x = joy.x;
        *y = joy.y;
    }
    struct key_t {
        int key, dx, dy;
    };
    static constexpr key_t kKeys[] = {
        {kVkDown, 0, 1},         {kVkUp, 0, -1},           {kVkRight, 1, 0},
        {kVkLeft, -1, 0},        {kVkNumpad0 + 1, -1, 1},  {kVkNumpad0 + 2, 0, 1},
        {kVkNumpad0 + 3, 1, 1},  {kVkNumpad0 + 4, -1, 0},  {kVkNumpad0 + 5, 0, 1},
        {kVkNumpad0 + 6, 1, 0},  {kVkNumpad0 + 7, -1, -1}, {kVkNumpad0 + 8, 0, -1},
        {kVkNumpad0 + 9, 1, -1},
    };
    for (const key_t& k : kKeys) {
        if (!in.Held(k.key)) continue;
        *x += k.dx * kStick;
        *y += k.dy * kStick;
    }
    return *x != 0 || *y != 0;
}

// The yaw the device's view looks along (0 looking down +z).
float ViewYaw() {
    if (d3d_app == nullptr) return 0.0f;
    const gpu::Matrix& view = d3d_app->view;
    return std::atan2(view(0, 2), view(2, 2));
}

// A direction on the screen's ground (x right, z away from the viewer)
// turned into the world by the view's yaw; y is 0.
gpu::Vector3 TurnedByView(const gpu::Vector3& local) {
    gpu::Vector3 turned = gpu::Vec3TransformNormal(local, gpu::MatrixRotationY(ViewYaw()));
    turned.y = 0;
    return turned;
}

// A stick direction on the ground, relative to the camera.
gpu::Vector3 InputGroundDirection(int x, int y) {
    if (x == 0 && y == 0) return {};
    const SFieldEnvironment& e = FieldEnvironment();
    return TurnedByView(gpu::Vec3Normalize(
        {static_cast<float>(x), 0.0f, -std::trunc(std::tan(e.camera[4]) * static_cast<float>(y))}));
}

win::Point ClientCursor() {
    win::Point p = win::GetCursorPos();
    win::ScreenToClient(app::main_window(), &p);
    return p;
}

// The client area's size, (0, 0) without a window.
win::Point ClientSize() {
    win::Rect r;
    if (!win::GetWindowRect(app::main_window(), &r)) return {0, 0};
    return {r.right - r.left, r.bottom - r.top};
}

// The ground direction from `point` (world) towards the cursor, as the
// screen shows them; (0, 0, 0) when the cursor stands on the point.
gpu::Vector3 MouseGroundDirection(const float* point) {
    if (d3d_app == nullptr) return {};
    const gpu::Vector3 on_screen =
        gpu::Vec3Project({point[0], point[1], point[2]}, d3d_app->viewport, d3d_app->projection,
                         d3d_app->view, gpu::MatrixIdentity());
    // The cursor in back-buffer pixels, where the projection lands.
    const win::Point client = ClientSize();
    const win::Point c = ClientCursor();
    const auto& present = d3d_app->present_parameters;
    const float x = client.x > 0
                        ? static_cast<float>(c.x) * static_cast<float>(present.back_buffer_width) /
                              static_cast<float>(client.x)
                        : static_cast<float>(c.x);
    const float y = client.y > 0
                        ? static_cast<float>(c.y) * static_cast<float>(present.back_buffer_height) /
                              static_cast<float>(client.y)
                        : static_cast<float>(c.y);
    const gpu::Vector3 local{x - on_screen.x, 0.0f, on_screen.y - y};
    if (local.x == 0.0f && local.z == 0.0f) return {};
    return TurnedByView(gpu::Vec3Normalize(local));
}

bool HasMouseMovedBothAxes(const Input& in) {
    return in.di != nullptr && in.di->mouse().x != 0 && in.di->mouse().y != 0;
}

// Turns the field camera by dragging: the right button alone turns yaw
// and pitch, the middle button (or left and right together) zooms; the
// wheel zooms in steps of 5 units, applied at up to 100 units a second.
bool UpdateMouseOrbit(const Input& in, double t) {
    if (in.di == nullptr) return false;
    constexpr float kRadiansPerPixel = 3.1415927f / 180.0f;
    SFieldEnvironment& e = FieldEnvironment();
    const FieldCameraPose before = e.camera;
    const win::Point p = ClientCursor();
    bool any_held = false, any_pressed = false;
    for (int b = 0; b < 8; ++b) {
        any_held = any_held || in.Button(b);
        any_pressed = any_pressed || in.ButtonPressed(b);
    }
    // Each press inside the client area starts the drag afresh, so that a
    // drag never jumps by the cursor's way since an earlier one.
    if (any_pressed) {
        const win::Point size = ClientSize();
        if (p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y) {
            g_orbit.dragging = true;
            g_orbit.last = p;
        }
    }
    if (g_orbit.dragging) {
        if (!any_held || in.ButtonReleased(1)) {
            g_orbit.dragging = false;
        } else {
            const float dx = static_cast<float>(p.x - g_orbit.last.x);
            const float dy = static_cast<float>(p.y - g_orbit.last.y);
            const bool left = in.Button(0), right = in.Button(1), middle = in.Button(2);
            if (right && !left && !middle) {
                e.camera[3] += dx * kRadiansPerPixel * 0.25f;
                e.camera[4] += dy * kRadiansPerPixel * 0.125f;
            } else if (middle || (left && right)) {
                e.camera[5] += dy * kRadiansPerPixel * 64.0f;
            }
            g_orbit.last = p;
        }
    }
    const std::int32_t wheel = in.di->mouse().wheel;
    if (wheel < 0) g_orbit.pending_zoom += 5.0f;
    if (wheel > 0) g_orbit.pending_zoom -= 5.0f;
    const float most = static_cast<float>(t * 100.0);
    const float zoom = std::clamp(g_orbit.pending_zoom, -most, most);
    e.camera[5] += zoom;
    g_orbit.pending_zoom -= zoom;
    return e.camera != before;
}

// Turns the field camera with the arrow keys and zooms with Page Up/Down.
bool UpdateKeyOrbit(const Input& in, double t, bool enabled) {
    if (!enabled) return false;
    SFieldEnvironment& e = FieldEnvironment();
    const FieldCameraPose before = e.camera;
    const float step = static_cast<float>(t);
    if (in.Held(kVkDown)) e.camera[4] -= step * 0.4363323f;
    if (in.Held(kVkUp)) e.camera[4] += step * 0.4363323f;
    if (in.Held(kVkRight)) e.camera[3] -= step * 1.5707964f;
    if (in.Held(kVkLeft)) e.camera[3] += step * 1.5707964f;
    if (in.Held(kVkPrior)) e.camera[5] -= step * 100.0f;
    if (in.Held(kVkNext)) e.camera[5] += step * 100.0f;
    return e.camera != before;
}

bool EndsWithIgnoringCase(const std::string& text, const char* word) {
    const std::size_t n = std::strlen(word);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != word[i]) {
            return false;
        }
    }
    return true;
}

void MoveScriptToTop() {
    const std::size_t at = FindProcess("Script");
    if (at != 0) MoveProcessToTop(at - 1);
}

}  // namespace

void ResetTestControlState() {
    g_motion_request = 0;
    g_motion_loop = false;
    g_test_mode = false;
    g_orbit = OrbitDrag{};
}

void CEffTest::UpdateTestControl(double t) {
    const Input in;
    const ObjectPtr figure = player.lock();
    const bool sprite = figure && figure->kind == kKindSprite;
    int cursor = app::RequestedCursorState();
    if (cursor != 0 && MouseIdle(in)) cursor = 1;

    idle = AllIdle(in);
    if (wait_release && idle) wait_release = false;
    if (wait_release) return;

    bool leave_checked = false;
    if (in.ButtonPressed(1) || in.Pressed(kVkEscape) || in.PadPressed(1)) {
        const win::Point p = ClientCursor();
        press_position[0] = p.x;
        press_position[1] = p.y;
    }
    if (in.ButtonReleased(1) || in.Pressed(kVkEscape) || in.PadPressed(1)) {
        leave_checked = true;
        if (!in.Button(0)) {
            const win::Point p = ClientCursor();
            if (std::abs(p.x - press_position[0]) <= 2 && std::abs(p.y - press_position[1]) <= 2) {
                MoveScriptToTop();
                SetScriptVar("Result", 1);
                PlaySoundEffect("se001", 100, 0.0);
            }
        }
        if (figure) figure->SetAnimation(sprite ? "STAND_%d" : "STAND", 1, 0.0);
    }

    if (!leave_checked) {
        gpu::Vector3 direction{};  // of the move and the face
        bool walk = false;
        if (!in.Shift()) {
            if (in.Button(1)) {
                mouse_walk = true;
            } else if (!in.Button(0)) {
                mouse_walk = false;
            }
            int x = 0, y = 0;
            if (!in.Button(0)) {
                if (ReadMoveInput(in, &x, &y)) {
                    direction = InputGroundDirection(x, y);
                    walk = true;
                    cursor = 0;
                } else if (cursor != 0 && HasMouseMovedBothAxes(in) && figure) {
                    direction = MouseGroundDirection(figure->GetPosition());
                }
            } else if (!mouse_walk && figure) {
                direction = MouseGroundDirection(figure->GetPosition());
                walk = true;
            }
        }
        if (!in.Ctrl()) {
            const bool mouse_turned = UpdateMouseOrbit(in, t);
            const bool keys_turned = UpdateKeyOrbit(in, t, in.Shift());
            if (mouse_turned || keys_turned) walk = false;
            if (keys_turned) cursor = 0;
        }
        if (in.Shift()) {
            for (int digit = 0; digit <= 9; ++digit) {
                if (in.Pressed('0' + digit)) {
                    g_motion_request = digit == 0 ? 10 : digit;
                    g_motion_loop = in.Held('Z');
                }
            }
        }
        if (walk && g_motion_loop) g_motion_request = 0;
        if (figure && motion_time_left == 0.0) {
            const float length = static_cast<float>(player_time_scale * 24.0 * t);
            const float move[3] = {direction.x * length, 0.0f, direction.z * length};
            if (walk) {
                if (collision && !in.Held(kVkThrough)) {
                    if (replace_walker) {
                        collision->PlaceWalker(walker, figure->GetPosition());
                        replace_walker = false;
                    }
                    collision->MoveWalker(walker, move);
                    figure->SetPosition(walker.position);
                } else {
                    const float* p = figure->GetPosition();
                    figure->SetPosition(p[0] + move[0], p[1] + move[1], p[2] + move[2]);
                    if (collision) replace_walker = true;
                }
            }
            if (direction.x != 0.0f || direction.z != 0.0f) {
                figure->SetYaw(std::atan2(direction.x, direction.z));
            }
        }
        if (motion_time_left == 0.0 && figure) {
            const char* const* table = sprite ? kSpriteMotions : kModelMotions;
            const bool test = g_motion_request != 0;
            const char* chosen = test   ? table[g_motion_request - 1]
                                 : walk ? (sprite ? "RUN_%d" : "MOVE")
                                        : (sprite ? "STAND_%d" : "STAND");
            if (chosen != nullptr) {
                std::string test_name = chosen;
                const std::size_t mark = test_name.rfind("%d");
                if (mark != std::string::npos && mark + 2 == test_name.size()) {
                    // Cut and appended: GCC 12 at -O2 warns, wrongly, of an
                    // overlapping copy inside replace().
                    test_name.resize(mark);
                    test_name += '1';
                }
                if (figure->HasAnimation(test_name.c_str())) {
                    if (test) figure->ClearAnimation();
                    const int loop = test ? (g_motion_loop ? 1 : 0) : 1;
                    figure->SetAnimation(chosen, loop, 0.0);
                    if (test && loop == 0) {
                        motion_time_left = figure->GetAnimationLength(test_name.c_str());
                        DebugMessage("Animation : %s : %f", test_name.c_str(), motion_time_left);
                    }
                }
            }
            if (walk) moving = true;
            g_motion_request = 0;
        }
    }

    app::SetCursorState(cursor);

    std::string& typed = app::main_window_state().typed;
    if (EndsWithIgnoringCase(typed, "testmode")) {
        typed.clear();
        g_test_mode = !g_test_mode;
        app::shell_sound().play_system_sound(g_test_mode ? "se001" : "se002");
    }
}

}  // namespace ombrel
