// The effect test's control on fake input: the scene's process on top of a
// "Script" process, the input object over a scripted desktop, a figure that
// records its animation calls, and the recording device's camera.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/main_window.h"
#include "app/mouse_cursor.h"
#include "app/tests/shell_fakes.h"
#include "audio_input/di_application.h"
#include "core/process.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/sound_throttle.h"
#include "field/collision_mesh.h"
#include "field/effect_test_scene.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_environment.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/input/host.h"
#include "platform/input/pads.h"
#include "platform/input/raw_input.h"
#include "platform/win/hresult.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"
#include "script/script_variables.h"
#include "tools/x_file_models.h"

namespace {

using namespace ombrel;

// At 30 frames a second a frame is shorter than the twelfth of a second the scene cuts to, so it
// counts in full; at the walking speed of 24 units a second it moves the player 0.8 units.
constexpr double kFrame = 1.0 / 30.0;
constexpr float kPi = 3.1415927f;
constexpr int kVkShift = 0x10, kVkEscape = 0x1B, kVkUp = 0x26, kVkDown = 0x28;

// A figure that records the animation calls the control makes; it knows
// the animations named in `lengths`.
class RecordingFigure : public CObject {
public:
    // The control's calls on the figure end up in one list of strings, so a test can compare both
    // their order and their arguments.
    void ClearAnimation() override { calls.push_back("clear"); }
    void SetAnimation(const char* name, int loop, double) override {
        calls.push_back(std::string(name) + (loop != 0 ? " loop" : " once"));
    }
    double GetAnimationLength(const char* name) override {
        const auto found = lengths.find(name);
        // An unknown animation has length 0 and HasAnimation denies it, both answered from the
        // same map.
        return found != lengths.end() ? found->second : 0.0;
    }
    bool HasAnimation(const char* name) override { return lengths.count(name) != 0; }

    std::map<std::string, double> lengths;
    std::vector<std::string> calls;
};

// Builds a complete scene around fake devices. Tests send raw input reports, move the real cursor,
// then call Frame; results are read from the figure, the script variables, the process list and
// the recording backend. Much of the state touched is global, so TearDown has to put it back for
// the next test.
class EffTestControlTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The window procedure answers 0 to everything, because Send hands the reports straight to
        // the input object instead of going through a message loop.
        window_ = win::CreateWindowHandle(
            [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
        // The client area as large as the back buffer, at the screen's origin.
        win::MoveWindow(window_, {0, 0, 64, 32});
        app::set_main_window(window_);
        saved_cursor_ = win::GetCursorPos();
        // A failure here has to stop SetUp, since the lines below use the instance it creates.
        ASSERT_EQ(DIApplication::Initialize(window_, host_, pads_), win::kSOk);
        input_ = DIApplication::Instance();
        input_->SetKeyboardDevice();
        input_->SetMouseDevice();

        // Created before the scene's process so that it lies below it; ScriptOnTop then tells
        // whether the scene has given up the top.
        script_ = new CProcess("Script");
        // The process gets the address of holder_, while process_ keeps a plain copy for the
        // tests. TearDown asks holder_, not process_, whether there is still something to release.
        process_ = new CEffTestProc("EffTest", &holder_);
        holder_ = process_;
        scene_ = process_->scene.get();
        scene_->control_enabled = true;
        figure_ = std::make_shared<RecordingFigure>();
        figure_->kind = kKindModel;
        figure_->id = -10;
        // CAST at 1.0 lasts 30 frames of kFrame, which the motion test counts. No other names
        // exist for this figure, so a motion outside these three leaves no call.
        figure_->lengths = {{"STAND", 2.0}, {"MOVE", 1.0}, {"CAST", 1.0}};
        ObjectList().push_back(figure_);
        scene_->player = figure_;

        // Looking down at the origin along +z; pitch for the key walk.
        LookFrom({0, 10, -10});
        FieldEnvironment().camera[4] = 0.5f;
    }
    // The processes go first, while the input object, the window and the figure they may use still
    // exist. The lists, the cursor and the environment are restored afterwards, and the graphics
    // fixture, set up first, is taken down last.
    void TearDown() override {
        if (holder_ != nullptr) ReleaseProcess(holder_);
        ReleaseProcess(script_);
        ClearAllEffects();
        ResetTestControlState();
        ResetEffectSounds();
        script_variables().erase("Result");
        app::main_window_state().typed.clear();
        app::reset_mouse_cursor_for_testing();
        DIApplication::Shutdown();
        input::reset_raw_input_for_testing();
        app::set_main_window(nullptr);
        win::DestroyWindowHandle(window_);
        win::SetCursorPos(saved_cursor_.x, saved_cursor_.y);
        ObjectList().clear();
        MotionTracks().clear();
        FieldEnvironment().Reset();
        GraphicsTest::TearDown();
    }

    // The viewport matches the 64 by 32 client area, so cursor pixels and viewport pixels
    // coincide, and the aspect 2.0 is 64 / 32. The view aims at the origin, which therefore shows
    // at the centre, (32, 16).
    static void LookFrom(const gpu::Vector3& eye) {
        const gpu::Viewport viewport{0, 0, 64, 32, 0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        D3D_SetView(eye, {0, 0, 0}, {0, 1, 0});
        D3D_SetPerspective(0.8f, 2.0f, 0.1f, 100.0f);
        D3D_UpdateCamera();
    }

    void Send(const input::RawInput& report) {
        // The message carries a handle rather than the report itself, as WM_INPUT does in its
        // LPARAM.
        win::LParam handle = input::StoreRawInput(report);
        input_->ProcessMessage(window_, input::kWmInput, 0, handle);
    }
    // A key stays held over any number of frames until a report with the break flag is sent, so
    // each test has to release what it pressed if later frames should not see it.
    void Key(int vk, bool down) {
        input::RawInput report;
        report.type = input::kRimTypeKeyboard;
        report.size = input::kRawKeyboardSize;
        report.keyboard.virtual_key = static_cast<std::uint16_t>(vk);
        report.keyboard.flags = down ? 0 : input::kRiKeyBreak;
        Send(report);
    }
    // Mouse button `b` (0 left, 1 right, 2 middle) pressed or released.
    void Button(int b, bool down) {
        // Only the keyboard report names its type; the mouse reports rely on the default of the
        // structure.
        input::RawInput report;
        report.size = input::kRawMouseSize;
        report.mouse.button_flags =
            down ? input::kRiMouseButtonDown[b] : input::kRiMouseButtonUp[b];
        Send(report);
    }
    // Sends relative motion only. The cursor's position is separate and has to be set with
    // SetCursorPos when a test needs both.
    void Moved(int dx, int dy) {
        input::RawInput report;
        report.size = input::kRawMouseSize;
        report.mouse.last_x = dx;
        report.mouse.last_y = dy;
        Send(report);
    }
    void Wheel(int delta) {
        input::RawInput report;
        report.size = input::kRawMouseSize;
        report.mouse.button_flags = input::kRiMouseWheel;
        // The wheel's delta is signed, and 120 is one notch; the cast keeps the sign of a backward
        // turn in the 16-bit field.
        report.mouse.button_data = static_cast<std::int16_t>(delta);
        Send(report);
    }
    // One frame of the scene's process with the input polled first.
    void Frame(double t = kFrame) {
        // Polling comes first so that reports sent since the last frame count in this one. The
        // process is updated directly, not by way of the process list.
        input_->Poll();
        process_->Update(t);
    }
    bool ScriptOnTop() const { return ProcessList().back() == script_; }
    // A joystick with two axes and twelve buttons, chosen as the pad.
    input::JoystickRecord& UsePad() {
        // The joystick is shared with pads_, so the returned reference stays valid after this
        // function ends, and a test moves the stick or presses buttons by writing to it before the
        // next Frame.
        auto joystick = std::make_shared<input::ScriptedPads::ScriptedJoystick>();
        joystick->info.instance.bytes[0] = 7;
        joystick->info.product_name = "Pad";
        joystick->info.instance_name = "Pad 1";
        joystick->info.caps.dev_type = input::kDi8DevTypeJoystick;
        joystick->info.caps.axes = 2;
        joystick->info.caps.buttons = 12;
        joystick->record.axes = {0, 0};
        joystick->record.buttons.assign(12, false);
        pads_.joysticks.push_back(joystick);
        // The user count is one past the last XInput user index, so the call names no XInput pad
        // and the scripted joystick is the one to be used.
        EXPECT_EQ(input_->SetPadDevice(nullptr, input::kXInputUserCount), win::kSOk);
        return joystick->record;
    }
    void ResetFigure(float x, float z) {
        figure_->SetPosition(x, 0, z);
        // Forgetting the earlier calls lets a test check that nothing at all was played since.
        figure_->calls.clear();
    }

    input::ScriptedHost host_;
    input::ScriptedPads pads_;
    win::Hwnd window_ = nullptr;
    win::Point saved_cursor_{};
    DIApplication* input_ = nullptr;
    CProcess* script_ = nullptr;
    CEffTestProc* holder_ = nullptr;
    CEffTestProc* process_ = nullptr;
    CEffTest* scene_ = nullptr;
    std::shared_ptr<RecordingFigure> figure_;
};

// The limit holds for each axis by itself: (2, 2) is about 2.8 pixels away and still leaves, while
// (3, 0) stays.
TEST_F(EffTestControlTest, RightClickLeavesOnlyWhenReleasedWithinTwoPixelsOfItsPress) {
    struct case_t {
        int dx, dy;
        bool leaves;
    };
    for (const case_t c : {case_t{2, 0, true},
                           {0, -2, true},
                           {2, 2, true},
                           {3, 0, false},
                           {0, 3, false},
                           {-3, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // FindProcess answers one more than the index that MoveProcessToTop takes, hence the
        // subtraction. A case that left put the script on top, so each case starts by undoing
        // that.
        MoveProcessToTop(FindProcess("EffTest") - 1);
        Frame();  // back on top: wait until idle
        Frame();
        SetScriptVar("Result", 0);
        // The throttle's entry for the sound serves as proof that it was played, so entries of the
        // case before must be gone.
        ResetEffectSounds();
        win::SetCursorPos(30, 15);
        Button(1, true);
        Frame();
        win::SetCursorPos(30 + c.dx, 15 + c.dy);
        Button(1, false);
        Frame();
        EXPECT_EQ(ScriptOnTop(), c.leaves);
        EXPECT_EQ(GetScriptVar("Result"), c.leaves ? 1 : 0);
        EXPECT_EQ(g_soundThrottle.count("se001"), c.leaves ? 1u : 0u);
        EXPECT_EQ(figure_->calls.back(), "STAND loop") << "the player stands in both cases";
    }
}

// The factor is applied before the cut: 0.01 with Ctrl gives 0.04, but 0.5 gives 2.0 and is cut to
// 1/12, the same as without Ctrl.
TEST_F(EffTestControlTest, FramesRunFourTimesAsFastWithCtrlOrThePadsThirdButtonAndAtMostATwelfth) {
    input::JoystickRecord& pad = UsePad();
    struct case_t {
        const char* held;
        int key, button;
        double frame, scene;
    };
    for (const case_t c : {case_t{"nothing", 0, -1, 0.01, 0.01},
                           {"nothing, a long frame", 0, -1, 0.5, 1.0 / 12.0},
                           {"Ctrl", 0x11, -1, 0.01, 0.04},
                           {"Ctrl, a long frame", 0x11, -1, 0.5, 1.0 / 12.0},
                           {"the third button", 0, 2, 0.01, 0.04},
                           {"the second button", 0, 1, 0.01, 0.01}}) {
        SCOPED_TRACE(c.held);
        if (c.key != 0) Key(c.key, true);
        if (c.button >= 0) pad.buttons[c.button] = true;
        // total_time keeps growing over the cases, so only its difference across the one frame is
        // compared.
        const double before = scene_->total_time;
        Frame(c.frame);
        EXPECT_NEAR(scene_->total_time - before, c.scene, 1e-12);
        if (c.key != 0) Key(c.key, false);
        if (c.button >= 0) pad.buttons[c.button] = false;
        // The second button leaves the scene, as the stick test shows, so the scene may have to be
        // raised again. The two frames of length 0 let the wait for released input end without
        // adding scene time.
        MoveProcessToTop(FindProcess("EffTest") - 1);
        Frame(0.0);
        Frame(0.0);
    }
}

TEST_F(EffTestControlTest, ThePadsStickWalksAndItsSecondButtonLeaves) {
    input::JoystickRecord& pad = UsePad();
    // The lowest 16-bit value is a full push. With the camera looking along +z, one frame walks 24
    // / 30 = 0.8 units in z and none in x.
    pad.axes = {0, -32768};  // pushed up: away from the camera
    Frame();
    EXPECT_NEAR(figure_->GetPosition()[2], 24.0f * kFrame, 1e-4f);
    EXPECT_NEAR(figure_->GetPosition()[0], 0.0f, 1e-4f);
    pad.axes = {0, 0};
    pad.buttons[1] = true;
    Frame();
    EXPECT_TRUE(ScriptOnTop());
    EXPECT_EQ(GetScriptVar("Result"), 1);
}

TEST_F(EffTestControlTest, EscapeLeavesInTheFrameItIsPressed) {
    // Unlike the right mouse button, Escape acts on the press; no release is sent before the
    // check.
    Key(kVkEscape, true);
    Frame();
    EXPECT_TRUE(ScriptOnTop());
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_TRUE(scene_->wait_release) << "the scene lost the top";
}

// Leaving sets wait_release. While Up is still down from before, two frames neither walk nor
// animate, even though Escape has been let go. The first frame with everything released ends the
// wait, and only then does a new press of Up count.
TEST_F(EffTestControlTest, AfterLosingTheTopInputWaitsUntilEverythingIsReleased) {
    Key(kVkUp, true);
    Key(kVkEscape, true);
    Frame();
    ASSERT_TRUE(ScriptOnTop());
    // The script begins the scene again while Up and Escape are still held.
    MoveProcessToTop(FindProcess("EffTest") - 1);
    ResetFigure(0, 0);
    Key(kVkEscape, false);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(figure_->GetPosition()[2], 0.0f) << "Up was held before";
    EXPECT_TRUE(figure_->calls.empty());
    EXPECT_FALSE(ScriptOnTop());
    Key(kVkUp, false);
    Frame();
    Key(kVkUp, true);
    Frame();
    // One frame's walk is 0.8 units, so 0.5 separates a step from standing still.
    EXPECT_GT(figure_->GetPosition()[2], 0.5f) << "a new press walks";
    Key(kVkUp, false);
}

TEST_F(EffTestControlTest, ShiftAndADigitPlaysTheModelsTestMotionOnce) {
    Key(kVkShift, true);
    Key('5', true);
    Frame();
    EXPECT_EQ(figure_->calls, (std::vector<std::string>{"clear", "CAST once"}));
    EXPECT_TRUE(Logged("Animation : CAST : 1.000000"));
    Key('5', false);
    // CAST plays its second to the end before the player stands again.
    figure_->calls.clear();
    // Counting starts at 1 for the frame that began CAST. Thirty more frames of 1/30 make up its
    // second, giving 31; the tolerance of one allows for rounding in the summed times, and the
    // bound of 40 ends the loop if the player never stands.
    int frames = 1;
    for (; frames < 40 && figure_->calls.empty(); ++frames) Frame();
    EXPECT_NEAR(frames, 31, 1);
    EXPECT_EQ(figure_->calls, (std::vector<std::string>{"STAND loop"}));
    figure_->calls.clear();
    Key('9', true);
    Frame();
    EXPECT_TRUE(figure_->calls.empty()) << "a model has no motion 9";
    Key('9', false);
    Key(kVkShift, false);
}

// Ten frames walk up to 8 units. Without C the walk stops after 4.9, at the edge -20 plus the
// radius 0.1, which is -19.9; with C the next ten frames cover the full 8 units and end at -27.9.
TEST_F(EffTestControlTest, HoldingCWalksThroughTheFloorsEdgesAndTheWalkerIsPlacedAgainAfter) {
    const std::string floor = tools::FieldWayX();
    AddFile("mesh\\floor.x", {floor.begin(), floor.end()});
    ASSERT_EQ(Collision_Load(&scene_->collision, "mesh\\floor.x"), gpu::kOk);
    scene_->walker.radius = 0.1f;
    scene_->walker.height = 4.0f;
    // North of the block (x 20..40, z -40..-20); Down walks towards it.
    const float start[3] = {30, 0, -15};
    scene_->collision->PlaceWalker(scene_->walker, start);
    ResetFigure(30, -15);
    Key(kVkDown, true);
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_NEAR(figure_->GetPosition()[2], -19.9f, 1e-3f) << "the block's edge holds it";
    Key('C', true);
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_NEAR(figure_->GetPosition()[2], -19.9f - 8.0f, 1e-3f) << "through the block";
    // The flag stays set while C is held, since the figure has moved where the walker has not. The
    // first frame without C places the walker again, clears the flag and brings the figure back to
    // the walker.
    EXPECT_TRUE(scene_->replace_walker);
    Key('C', false);
    Frame();
    EXPECT_FALSE(scene_->replace_walker);
    EXPECT_FLOAT_EQ(figure_->GetPosition()[2], scene_->walker.position[2]);
    EXPECT_GT(figure_->GetPosition()[2], -20.0f) << "placed again on the floor, off the block";
    Key(kVkDown, false);
}

TEST_F(EffTestControlTest, TypingTestmodeTwicePlaysTheOnSoundThenTheOffSound) {
    std::vector<std::string> sounds;
    app_testing::RecordingSound recording(&sounds);
    // The first word shows that case and letters typed before it do not matter. Each match empties
    // the buffer, so the second word is a new match and switches off again.
    for (const char* typed : {"xTestMode", "testmode"}) {
        app::main_window_state().typed = typed;
        Frame();
        EXPECT_TRUE(app::main_window_state().typed.empty());
    }
    // One letter short of the word, so no third sound may follow.
    app::main_window_state().typed = "testmod";
    Frame();
    EXPECT_EQ(sounds, (std::vector<std::string>{"se001", "se002"}));
}

// The cursor's offset from the player's feet on the screen is turned into a direction on the
// ground by the camera's view. Yaw 0 faces +z and kPi / 2 faces +x, so with the camera along +x,
// the screen's right is -z and yaw kPi.
TEST_F(EffTestControlTest, TheLeftButtonWalksTowardsTheCursorAsTheCameraSeesIt) {
    struct case_t {
        const char* view;
        gpu::Vector3 eye;
        int x, y;           // the cursor; the player's feet show at (32, 16)
        float dx, dz, yaw;  // the walk's direction and the player's yaw
    };
    const case_t cases[] = {
        {"along +z, cursor right", {0, 10, -10}, 60, 16, 1, 0, kPi / 2},
        {"along +z, cursor up", {0, 10, -10}, 32, 2, 0, 1, 0},
        {"along +x, cursor right", {-10, 10, 0}, 60, 16, 0, -1, kPi},
        {"along +x, cursor up", {-10, 10, 0}, 32, 2, 1, 0, kPi / 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.view);
        LookFrom(c.eye);
        ResetFigure(0, 0);
        win::SetCursorPos(c.x, c.y);
        Button(0, true);
        Frame();
        // The second frame runs with the button up and must not walk: the length below is that of
        // a single step.
        Button(0, false);
        Frame();
        const float* p = figure_->GetPosition();
        const float length = std::hypot(p[0], p[2]);
        // Checked with ASSERT because the next lines divide by this length.
        ASSERT_NEAR(length, 24.0f * kFrame, 1e-3f);
        EXPECT_NEAR(p[0] / length, c.dx, 1e-3f);
        EXPECT_NEAR(p[2] / length, c.dz, 1e-3f);
        // The remainder treats angles a full turn apart as equal, so -kPi passes for kPi.
        EXPECT_NEAR(std::remainder(figure_->GetYaw() - c.yaw, 2 * kPi), 0.0f, 1e-3f);
    }
}

TEST_F(EffTestControlTest, MovingTheMouseWithTheCursorShownOnlyTurnsThePlayer) {
    app::SetCursorState(1);
    ResetFigure(0, 0);
    win::SetCursorPos(60, 16);
    Moved(3, 0);
    Frame();
    // The report needs motion on both axes: (3, 0) leaves the yaw at 0, (3, 2) turns the player to
    // the cursor.
    EXPECT_NEAR(figure_->GetYaw(), 0.0f, 1e-6f) << "a move along one axis is not enough";
    Moved(3, 2);
    Frame();
    EXPECT_NEAR(figure_->GetYaw(), kPi / 2, 1e-3f) << "turned towards the cursor";
    EXPECT_FLOAT_EQ(figure_->GetPosition()[0], 0.0f) << "without walking";
}

TEST_F(EffTestControlTest, DraggingTurnsAndZoomsTheCameraAndTheWheelZoomsInSteps) {
    constexpr float kDegree = kPi / 180.0f;
    struct case_t {
        const char* buttons;
        std::vector<int> held;
        int dx, dy;
        float yaw, pitch, distance;  // changes
    };
    // Each pixel counts as a degree, scaled by 0.25 for yaw and 0.125 for pitch: 8 and 4 pixels
    // turn by 2 and 0.5 degrees. Zooming uses the vertical pixels only, times 64, so 4 pixels add
    // about 4.47 to the distance.
    const case_t cases[] = {
        {"right", {1}, 8, 4, 8 * kDegree * 0.25f, 4 * kDegree * 0.125f, 0},
        {"middle", {2}, 8, 4, 0, 0, 4 * kDegree * 64},
        {"left and right", {0, 1}, 8, -4, 0, 0, -4 * kDegree * 64},
        {"left", {0}, 8, 4, 0, 0, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.buttons);
        SFieldEnvironment& e = FieldEnvironment();
        e.camera = {0, 0, 0, 1.0f, 0.5f, 50.0f};
        win::SetCursorPos(20, 10);
        for (int b : c.held) Button(b, true);
        // Shift keeps the left button from walking the player.
        Key(kVkShift, true);
        // The drag is measured between frames, so this frame, with the buttons already down, fixes
        // the starting point. The 8 pixels that follow are also too far for the right button's
        // release to count as a click.
        Frame();
        win::SetCursorPos(20 + c.dx, 10 + c.dy);
        Frame();
        // The scene's own camera follows the player: only yaw, pitch and
        // distance are the drag's.
        EXPECT_NEAR(e.camera[3], 1.0f + c.yaw, 1e-5f);
        EXPECT_NEAR(e.camera[4], 0.5f + c.pitch, 1e-5f);
        EXPECT_NEAR(e.camera[5], 50.0f + c.distance, 1e-4f);
        for (int b : c.held) Button(b, false);
        Key(kVkShift, false);
        Frame();
    }
    SFieldEnvironment& e = FieldEnvironment();
    e.camera[5] = 50.0f;
    Wheel(-120);
    Frame(0.02);  // at most 2 units of the pending 5 a frame
    EXPECT_NEAR(e.camera[5], 52.0f, 1e-4f);
    Wheel(120);
    Frame(0.02);  // 3 still pending, 5 back: -2 applied
    EXPECT_NEAR(e.camera[5], 50.0f, 1e-4f);
    Frame(0.02);
    EXPECT_NEAR(e.camera[5], 50.0f, 1e-4f) << "nothing left";
}

// Reports one rectangle for the outline overlay.
class RectEffect : public CEffect {
public:
    // Mode 0 leaves the effect to the scene, and an Update that answers true keeps it alive for
    // the whole test.
    RectEffect() : CEffect(0, -1, -1, 0.0, /*mode=*/0) {}
    bool Update(double) override { return true; }
    void CollectRecords(std::vector<SEffectRect>& records) override {
        records.push_back({1, 2, 3, 4});
    }
};

TEST_F(EffTestControlTest, ShiftHOutlinesTheScenesEffectsInRed) {
    scene_->AddEffect(new RectEffect, /*follow=*/false);
    // Drops what earlier drawing recorded, so that the draws counted below are the overlay's
    // alone.
    backend_->ClearRecords();
    d3d_app->device->BeginScene();
    scene_->DrawEffectOutlines();
    d3d_app->device->EndScene();
    EXPECT_TRUE(backend_->draws().empty()) << "the overlay starts off";
    Key(kVkShift, true);
    Key('H', true);
    Frame();
    ASSERT_TRUE(scene_->outline_overlay);
    d3d_app->device->BeginScene();
    scene_->DrawEffectOutlines();
    d3d_app->device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    struct Vertex {
        float x, y, z;
        std::uint32_t colour;
    };
    const auto& bytes = backend_->draws()[0].vertices;
    // Five vertices, because the outline is a line that returns to its first corner. The rectangle
    // {1, 2, 3, 4} is read as left, top, right, bottom.
    ASSERT_EQ(bytes.size(), 5 * sizeof(Vertex));
    const auto* v = reinterpret_cast<const Vertex*>(bytes.data());
    const float loop[5][2] = {{1, 2}, {3, 2}, {3, 4}, {1, 4}, {1, 2}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v[i].x, loop[i][0]);
        EXPECT_EQ(v[i].y, loop[i][1]);
        // Opaque red, with alpha in the top byte.
        EXPECT_EQ(v[i].colour, 0xFFFF0000u);
    }
    // H has to be seen released in a frame before it can count as pressed again; Shift stays down
    // throughout.
    Key('H', false);
    Frame();
    Key('H', true);
    Frame();
    EXPECT_FALSE(scene_->outline_overlay) << "pressed again: off";
    Key('H', false);
    Key(kVkShift, false);
}

}  // namespace
