// Frames of the program's own wiring, off-screen on the OpenGL back end: the
// program starts as it does for a player (packs, window, sound, device,
// input, script host, entry script), the test runs its frames in place of the
// message loop, and the program shuts down.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/main/startup_wiring.h"
#include "app/main/tests/program_run_fixture.h"
#include "app/main/tests/sample_scene_fixture.h"
#include "app/main/tests/test_output_files.h"
#include "app/main_window.h"
#include "app/memo.h"
#include "app/message_loop.h"
#include "app/mouse_cursor.h"
#include "app/notepad_disguise.h"
#include "app/screen_mode.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/startup.h"
#include "app/tests/shell_fakes.h"
#include "audio_input/di_application.h"
#include "audio_input/direct_sound.h"
#include "audio_input/music_stream.h"
#include "audio_input/scenario_voices.h"
#include "audio_input/voice_sources.h"
#include "battle/system/system.h"
#include "battle/units/companion_line.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/input_device.h"
#include "core/log.h"
#include "core/process.h"
#include "core/registry_values.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "dungeon/grid.h"
#include "dungeon/rogue_map.h"
#include "figure/figure.h"
#include "graphics/articulated/articulated.h"
#include "graphics/articulated/articulated_render.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/sprites/balloon.h"
#include "graphics/sprites/layer.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/sprites/sprite_player.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/footer.h"
#include "interface/aura/auras.h"
#include "interface/boxes/key_binding_texts.h"
#include "interface/boxes/operation_guide.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/floor_drawer.h"
#include "interface/hud/hp_panels.h"
#include "interface/hud/mp_drawer.h"
#include "interface/hud/radar.h"
#include "interface/hud/tp_drawer.h"
#include "platform/gpu/image.h"
#include "platform/input/raw_input.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/instance_lock.h"
#include "platform/win/message_queue.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/window_accelerators.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/layers/choice_functions.h"
#include "scenario/layers/links.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/layers/select_menu.h"
#include "scenario/messages/back_voices.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/channel_sounds.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_line.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/music_functions.h"
#include "scenario/messages/name_records.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/player/message_box.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/script_process.h"
#include "scenario/player/system_flags.h"
#include "scenario/player/toplevel_host.h"
#include "scenario/player/variable_viewer.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_load_menu.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/save_snapshot.h"
#include "scenario/saves/slot_table.h"
#include "scenario/title/staff_roll.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_menu.h"
#include "scenario/title/title_screen.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"
#include "script/script_hooks.h"
#include "script/script_variables.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_home.h"
#include "tools/sprite_writer.h"
#include "ui/appearance.h"
#include "ui/device_guards.h"
#include "ui/font_text.h"
#include "ui/frame_menu.h"
#include "ui/grid_menu.h"
#include "ui/image_text.h"
#include "ui/image_widgets.h"
#include "ui/menu_widget.h"
#include "ui/widget.h"
#include "vlib/path_table.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kRed = 0xFFFF0000u;

// A top process that fills the back buffer with red when it draws.
class RedProcess final : public CProcess {
public:
    RedProcess() : CProcess("Red") {}
    int Draw() override {
        ++draws;
        app::frame_device()->Clear(kRed);
        return 0;
    }
    int draws = 0;
};

// A top process that prepares and draws its draw-node widgets.
class WidgetsProcess final : public CProcess {
public:
    WidgetsProcess() : CProcess("Widgets") {}
    int Draw() override {
        // A scene's 2D pass: alpha blending, pictures filtered linearly.
        menu2::CDeviceStateGuard states(gpu::kTexFLinear);
        vessik::draw_state_t context;
        for (const auto& node : nodes) {
            node->prepare(context);
            node->draw(context);
        }
        ++draws;
        return 0;
    }
    std::vector<std::shared_ptr<vessik::draw::node_t>> nodes;
    int draws = 0;
};

// A menu widget showing the standard frame, blurred backdrop included, with
// an inner area of 300 x 120 at its position.
class FramedWidget final : public menu2::CWidget {
public:
    FramedWidget(float x, float y) : CWidget(x, y) {
        frame_.SetSize(300, 120);
        frame_.SetBlur(true);
    }
    void Draw(bool) override {
        menu2::DrawParameter parameter(x(), y());
        menu2::Render(frame_, parameter);
    }
    std::uint32_t Input(const menu2::SInput&, std::uint32_t) override { return 0; }

private:
    menu2::CStandardFrameAppearance frame_;
};

// A scene's process as a script would push it: on its first update it opens
// a frame menu of two rows, makes it the active menu and opens a framed
// widget at (100, 100).
class MenusProcess final : public CProcess {
public:
    MenusProcess() : CProcess("Menus") {}
    int Update(double) override {
        if (menu) return 0;
        menu = std::make_unique<CMenu>();
        if (CMenu::Init(menu.get(), CMenu::kAuto, 0, 0, 30, nullptr, 0, 0) == nullptr) return 0;
        for (const char* text : {"Continue", "Quit"}) {
            CMenu::Item row;
            row.text = text;
            menu->AddItem(row);
        }
        CMenu::Activate(menu.get());
        framed = std::make_shared<FramedWidget>(100.0f, 100.0f);
        return 0;
    }

    std::unique_ptr<CMenu> menu;
    std::shared_ptr<FramedWidget> framed;
};

// Keeps a captured picture in the test's output folder.
void SavePicture(const app::captured_picture_t& picture, const std::string& name) {
    solvenk::testing::SaveTestPng(picture.pixels.data(), picture.width, picture.height, name);
}

// A top process that plays the sample articulated figure twice, on the left
// drawn flat and on the right through a 3D preprocess, switching motions as
// it goes.
class FigureProcess final : public CProcess {
public:
    FigureProcess() : CProcess("Figure") {
        for (auto& figure : figures) {
            figure = articulated::CArticulated::Create("figure");
            if (!figure) continue;
            figure->scale_x = figure->scale_y = 4;
        }
        if (flat()) flat()->screen_position = {400, 380, 0};
        if (deep()) deep()->screen_position = {880, 380, 0.5f};
    }
    int Update(double dt) override {
        static constexpr const char* kMotions[] = {"stand", "walk", "wave"};
        for (auto& figure : figures) {
            if (!figure) continue;
            if (updates % 5 == 0)
                figure->SetMotion(figure->FindMotion(kMotions[(updates / 5) % 3]), 0, true);
            figure->Advance(dt);
        }
        ++updates;
        return 0;
    }
    int Draw() override {
        if (!flat() || !deep()) return 0;
        const articulated::camera_t camera = articulated::CurrentDeviceCamera();
        {
            articulated::CRenderPreprocess flat_pass(camera, 0);
            flat_pass.stencil_composition = false;
            flat()->Draw(flat_pass, {});
        }
        articulated::CExternalTransformRenderPreprocess3D deep_pass(
            camera, deep()->GetBounds(&camera, {}), 0);
        deep()->Draw(deep_pass, {});
        ++draws;
        return 0;
    }
    articulated::CArticulated* flat() { return figures[0].get(); }
    articulated::CArticulated* deep() { return figures[1].get(); }
    std::shared_ptr<articulated::CArticulated> figures[2];
    int updates = 0;
    int draws = 0;
};

class ProgramFramesTest : public solvenk::testing::SampleSceneTest {
protected:
    // Writes a loose file of the program folder, named by its system path.
    static void WriteFile(const std::string& system_path, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = win::ToHostPath(std::string_view(system_path));
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<std::uint8_t> Png(std::uint32_t argb, std::uint32_t width,
                                         std::uint32_t height) {
        const std::vector<std::uint32_t> pixels(std::size_t(width) * height, argb);
        std::vector<std::uint8_t> bytes;
        gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), width, height,
                         /*alpha=*/true, &bytes);
        return bytes;
    }

    // The leftmost column holding a pixel of `colour` (RGB only), or -1.
    static int LeftmostColumn(const app::captured_picture_t& picture, std::uint32_t colour) {
        for (int x = 0; x < picture.width; ++x)
            for (int y = 0; y < picture.height; ++y)
                if ((picture.pixels[std::size_t(y) * picture.width + x] & 0xFFFFFF) ==
                    (colour & 0xFFFFFF))
                    return x;
        return -1;
    }

    static std::size_t CountNotBlack(const app::captured_picture_t& picture) {
        std::size_t count = 0;
        for (std::uint32_t pixel : picture.pixels) count += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
        return count;
    }
};

// Draws the sample figure walking beside the sample crate, lit, as a scene's
// models are drawn: each object placed, advanced and rendered.
class ModelProcess final : public CProcess {
public:
    ModelProcess() : CProcess("Models") {
        CreateD3DObject(CPathTable::Get(path_category::kMesh, "enemy\\walker"), 0, &walker);
        CreateD3DObject(CPathTable::Get(path_category::kMesh, "obj\\crate"), 0, &crate);
        if (walker) {
            walker->SetAnimation(walker->FindAnimation("walk"), 0.0);
            Place(walker, -0.9f, 0.6f);
        }
        if (crate) Place(crate, 0.9f, -0.5f);
    }
    ~ModelProcess() override {
        if (walker) walker->Release();
        if (crate) crate->Release();
    }
    int Update(double dt) override {
        if (walker) walker->Update(dt);
        if (crate) crate->Update(dt);
        return 0;
    }
    int Draw() override {
        gpu::Device* device = d3d_app->device;
        app::frame_device()->Clear(0xFF000000u);
        D3D_SetView({0, 1.2f, -4.0f}, {0, 0.8f, 0}, {0, 1, 0});
        D3D_SetPerspective(0.8f, 16.0f / 9.0f, 0.1f, 100.0f);
        device->SetRenderState(gpu::kRsZEnable, 1);
        device->SetRenderState(gpu::kRsZWriteEnable, 1);
        device->SetRenderState(gpu::kRsZFunc, gpu::kCmpLessEqual);
        device->SetRenderState(gpu::kRsAlphaBlendEnable, 0);
        device->SetRenderState(gpu::kRsLighting, 1);
        device->SetRenderState(gpu::kRsAmbient, 0xFF404040u);
        device->SetRenderState(gpu::kRsColorVertex, 0);
        device->SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
        gpu::Light light;
        light.type = gpu::LightType::kDirectional;
        light.diffuse = {1, 1, 1, 1};
        const gpu::Vector3 direction = gpu::Vec3Normalize({0.3f, -0.5f, 1.0f});
        light.direction[0] = direction.x;
        light.direction[1] = direction.y;
        light.direction[2] = direction.z;
        device->SetLight(0, &light);
        device->LightEnable(0, 1);
        if (walker) walker->Render();
        if (crate) crate->Render();
        device->SetRenderState(gpu::kRsLighting, 0);
        device->SetRenderState(gpu::kRsZEnable, 0);
        device->SetRenderState(gpu::kRsZWriteEnable, 0);
        ++draws;
        return 0;
    }
    static void Place(D3DObject* object, float x, float turn) {
        object->translation = {x, 0, 0};
        object->rotation = {0, turn, 0};
        object->flags |= kObjectRebuildRoot;
    }

    D3DObject* walker = nullptr;
    D3DObject* crate = nullptr;
    int draws = 0;
};

// A scene's 3D layer with the sample field loaded as a scene loads it, its
// camera circling the field's middle.
class FieldProcess final : public CProcess {
public:
    FieldProcess() : CProcess("Field") {
        loaded = solvenk::testing::LoadSampleField(layer);
        // The camera follows its target at once.
        layer.scene().working.camera_smoothing.fill(1.0f);
    }
    int Update(double dt) override {
        layer.raw_camera().axis += static_cast<float>(dt * 0.8);
        layer.update_camera(dt);
        UpdateAllModels(nullptr, dt);
        return 0;
    }
    int Draw() override {
        layer.draw({}, {});
        ++draws;
        return 0;
    }

    vessik::core::scene_3d_t layer;
    bool loaded = false;
    int draws = 0;
};

// Pixels of a half of the picture lit in the models' warm colours.
std::size_t WarmPixels(const app::captured_picture_t& picture, bool left) {
    std::size_t count = 0;
    const int from = left ? 0 : picture.width / 2, to = left ? picture.width / 2 : picture.width;
    for (int y = 0; y < picture.height; ++y)
        for (int x = from; x < to; ++x) {
            const std::uint32_t p = picture.pixels[std::size_t(y) * picture.width + x];
            const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
            count += r > 60 && r > g && g > b ? 1 : 0;
        }
    return count;
}

// The program starts once per process, as it does for a player, so one run
// shows each layer of the frame in turn.
TEST_F(ProgramFramesTest, TheRunningProgramDrawsItsLayersAndReadsItsInput) {
    const std::string sprite_path = CPathTable::Get(path_category::kSprite, "mover");
    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA4";
    desc.textures = {{"mover.png", 0}};
    desc.frame_count = 20;
    for (std::uint16_t frame = 0; frame < 20; ++frame)
        desc.parts.push_back({0, frame, 0, 0, 16, 16, 0, 0});
    // Ten frames of 20 ms, then a move of 100 pixels to the right.
    desc.animations = {{"A", "p0-9m100,0p10-19"}};
    WriteFile(sprite_path, *sprite_tools::WriteSpriteFile(desc));
    WriteFile(sprite_path.substr(0, sprite_path.find_last_of('\\') + 1) + "mover.png",
              Png(kGreen, 16, 16));
    WriteFile(CPathTable::Get(path_category::kPicture, "balloon"), Png(0xFFFFFFFFu, 24, 24));

    RunProgram([&] {
        {
            SCOPED_TRACE("the sample gauge, number and font text are drawn by a top process");
            namespace widget = vessik::widget;
            WidgetsProcess process;
            auto gauge = std::make_shared<widget::image_gauge_t>(3000, widget::directional_t::right,
                                                                 100.0f, 100.0f, 1.0f, 1.0);
            gauge->set_value(0.5);
            auto number = std::make_shared<widget::image_text_t>(1, 200.0f, 200.0f, 1.0, 2.0f);
            number->set_number(120);
            auto caption =
                std::make_shared<widget::font_text_t>(24, 200.0f, 300.0f, 0xFFFFFFFF, 1.0);
            caption->set_text("Gold");
            caption->effect_kind = 2;
            auto rows = std::make_shared<widget::menu::menu_t>(
                0, 24, false, 1000.0f, 150.0f, std::numeric_limits<float>::quiet_NaN(), -1, 0, 0);
            rows->set_icon_image("battle\\bt_icons16");
            rows->add_text_item(2, "{04} Potion", {}, 0xFFFFFFFF, 0);
            rows->add_text_item(2, "Ether", {}, 0xFFFFFFFF, 0);
            process.nodes = {gauge, number, caption, rows};
            const app::captured_picture_t picture = FrameAt(9.9);
            ASSERT_FALSE(picture.pixels.empty());
            EXPECT_EQ(process.draws, 1);
            SavePicture(picture, "widgets.png");
            const auto count = [&](int left, int top, int right, int bottom, auto&& test) {
                int n = 0;
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        n += test(picture.pixels[std::size_t(y) * picture.width + x] & 0xFFFFFF);
                return n;
            };
            const auto green = [](std::uint32_t c) {
                return ((c >> 8) & 0xFF) > 0x60 && ((c >> 16) & 0xFF) < 0x80;
            };
            const auto yellow = [](std::uint32_t c) {
                return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xA0 && (c & 0xFF) < 0x90;
            };
            const auto white = [](std::uint32_t c) { return (c & 0xFF) > 0xC0; };
            // The gauge at one half: its left half filled, its right half empty.
            EXPECT_GT(count(100, 100, 200, 116, green), 1000);
            EXPECT_EQ(count(202, 100, 300, 116, green), 0);
            // The number 120 at twice the glyph size, centred on (200, 200).
            EXPECT_GT(count(150, 170, 250, 230, yellow), 300);
            // The caption's outlined text: white strokes with dark edges, no
            // solid block.
            const int strokes = count(150, 270, 250, 310, white);
            EXPECT_GT(strokes, 30);
            EXPECT_LT(strokes, 800);
            // The menu widget's rows around (1000, 150), the first with its
            // inline icon.
            const auto red = [](std::uint32_t c) {
                return ((c >> 16) & 0xFF) > 0xB0 && ((c >> 8) & 0xFF) < 0x70 && (c & 0xFF) < 0x80;
            };
            EXPECT_GT(count(900, 110, 1100, 190, white), 60);
            EXPECT_GT(count(900, 110, 1100, 190, red), 4);
        }
        {
            SCOPED_TRACE("the sample articulated figure plays its motions, flat and in 3D");
            FigureProcess figure;
            ASSERT_NE(figure.flat(), nullptr) << LogText();
            app::captured_picture_t picture;
            for (int frame = 0; frame < 16; ++frame) picture = FrameAt(10.0 + 0.05 * frame);
            EXPECT_EQ(figure.draws, 16);
            EXPECT_GE(figure.updates, 15);  // every motion was played
            // The coat's blue is found around each figure.
            auto blue_near = [&](int cx, int cy) {
                std::size_t count = 0;
                for (int y = cy - 60; y < cy + 60; ++y)
                    for (int x = cx - 60; x < cx + 60; ++x) {
                        const std::uint32_t c = picture.pixels[std::size_t(y) * picture.width + x];
                        count += (c & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x60;
                    }
                return count;
            };
            EXPECT_GT(blue_near(400, 380), 500u);
            EXPECT_GT(blue_near(880, 380), 500u);
            SavePicture(picture, "articulated_figure.png");
        }
        {
            SCOPED_TRACE("a scene's 3D layer draws the sample field with its camera circling");
            FieldProcess field;
            ASSERT_TRUE(field.loaded) << LogText();
            app::captured_picture_t picture;
            for (int frame = 0; frame < 4; ++frame) {
                picture = FrameAt(10.0 + 0.25 * frame);
                SavePicture(picture, "field_" + std::to_string(frame) + ".png");
            }
            EXPECT_EQ(field.draws, 4);
            const auto count = [&](auto&& test) {
                std::size_t n = 0;
                for (const std::uint32_t p : picture.pixels) {
                    const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
                    n += test(r, g, b) ? 1 : 0;
                }
                return n;
            };
            // The fog's blue-grey towards the horizon, the pond's blue and the
            // lit grass's green.
            EXPECT_GT(count([](int r, int g, int b) {
                          return std::abs(r - 90) < 24 && std::abs(g - 120) < 24 &&
                                 std::abs(b - 170) < 24;
                      }),
                      1000u);
            EXPECT_GT(count([](int r, int g, int b) { return b > g + 20 && b > r + 50; }), 500u);
            EXPECT_GT(count([](int r, int g, int b) { return g > r + 30 && g > b + 30; }), 1000u);
            // The pillar's shadow: the light comes down towards +x and +z, so
            // the ground at (5, 0, 5) lies in the shadow and (-5, 0, -5) in the
            // light, both under the pond's water.
            const auto brightness = [&](const gpu::Vector3& world) {
                const gpu::Matrix identity = gpu::MatrixIdentity();
                const gpu::Vector3 p = gpu::Vec3Project(
                    world, d3d_app->viewport, d3d_app->projection, d3d_app->view, identity);
                const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
                if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return -1;
                const std::uint32_t c = picture.pixels[std::size_t(y) * picture.width + x];
                return int(c >> 16 & 255) + int(c >> 8 & 255) + int(c & 255);
            };
            const int shadowed = brightness({5, 0.3f, 5}), lit = brightness({-5, 0.3f, -5});
            ASSERT_GT(shadowed, 0);
            EXPECT_LT(shadowed * 10, lit * 8) << shadowed << " " << lit;
            // The stone tiles' bevels lean left and right in their normal map:
            // the light, coming towards +x, meets the left-leaning ones.
            const int facing = brightness({-29.625f, 0.5f, -3}),
                      away = brightness({-30.47f, 0.5f, -3});
            ASSERT_GT(away, 0);
            EXPECT_GT(facing, away + 60) << facing << " " << away;
        }
        {
            SCOPED_TRACE("the top process is drawn only while a script call frame exists");
            RedProcess red;
            CLuaScript* host = GetScriptHost();
            ASSERT_NE(host, nullptr);
            // The entry script's frame stays while its process waits.
            ASSERT_FALSE(host->frames().empty());
            app::captured_picture_t picture = FrameAt(10.0);
            ASSERT_FALSE(picture.pixels.empty());
            EXPECT_EQ(red.draws, 1);
            EXPECT_EQ(picture.pixels[picture.pixels.size() / 2] & 0xFFFFFF, kRed & 0xFFFFFF);
            host->Close();
            picture = FrameAt(10.02);
            EXPECT_EQ(red.draws, 1);
            EXPECT_EQ(CountNotBlack(picture), 0u);
        }
        {
            SCOPED_TRACE("a sprite of the sprite list moves between frames");
            std::unique_ptr<ISprite> made = CreateSprite("mover", 1);
            ASSERT_NE(made, nullptr);
            ASSERT_TRUE(made->SetAnimation("A", ISprite::kVisible | ISprite::kPlaying, 0));
            made->position[0] = 200;
            made->position[1] = 200;
            ISprite::ReleaseToSpriteList(std::move(made));
            const int first = LeftmostColumn(FrameAt(10.04), kGreen);
            int last = first;
            // The move comes once the ten 20 ms frames have passed.
            for (double at = 10.1; at < 10.35; at += 0.06)
                last = LeftmostColumn(FrameAt(at), kGreen);
            ASSERT_GE(first, 0) << "the sprite was not drawn";
            EXPECT_GE(last - first, 50);
            reset_sprites_for_testing();
        }
        {
            SCOPED_TRACE("a text balloon is drawn inside the game picture");
            EXPECT_EQ(CountNotBlack(FrameAt(10.4)), 0u);
            std::unique_ptr<CBalloon> balloon =
                CreateTextBalloon(300, 300, "balloon", /*description=*/nullptr, /*flags=*/0);
            ASSERT_NE(balloon, nullptr);
            EXPECT_GT(CountNotBlack(FrameAt(10.42)), 100u);
        }
        {
            SCOPED_TRACE("a frame menu and a framed widget draw over the blurred backdrop");
            auto process = std::make_unique<MenusProcess>();
            ASSERT_EQ(app::GetTopProcess(), process.get());
            const app::captured_picture_t picture = FrameAt(10.43);
            ASSERT_FALSE(picture.pixels.empty());
            ASSERT_NE(process->framed, nullptr) << "the process was not updated";
            const CMenu* menu = process->menu.get();
            ASSERT_EQ(CMenu::Active(), menu);
            SavePicture(picture, "menus.png");
            const auto at = [&](int x, int y) {
                return picture.pixels[std::size_t(y) * picture.width + x] & 0xFFFFFF;
            };
            const auto blue = [&](int x, int y) { return at(x, y) & 0xFF; };
            const auto red = [&](int x, int y) { return (at(x, y) >> 16) & 0xFF; };
            // The menu's frame: the light line of its left edge and its
            // background beside the rows.
            const gpu::Rect& rows = menu->item_rect;
            const int middle = (rows.top + rows.bottom) / 2;
            EXPECT_GT(red(rows.left - 7, middle), 0xA0) << std::hex << at(rows.left - 7, middle);
            // The selected row's highlight adds blue over the frame's
            // background; the other row keeps the background.
            const int right = rows.right - 3;
            EXPECT_GT(blue(right, rows.top + 15), blue(right, rows.top + 45) + 0x40);
            // The widget's frame: a light corner line, the background inside.
            EXPECT_GT(blue(150, 150), red(150, 150));
            int light = 0;
            for (int x = 100 - 8; x < 100; ++x) light += red(x, 150) > 0xA0;
            EXPECT_GT(light, 0);
            process.reset();
            EXPECT_TRUE(CMenu::List().empty());
            RunFrameAt(10.45);
        }
        {
            SCOPED_TRACE("a grid menu draws its frame, its cursor and its rows");
            auto grid =
                std::make_shared<menu2::CMenu2>(760.0f, 120.0f, 240.0f, menu2::kAuto, nullptr);
            for (const char* text : {"Items", "Skills", "Equipment"})
                grid->AddItem(menu2::CMenu2Item(0, text, {}));
            auto cursor = std::make_shared<menu2::CStandardCursorAppearance>();
            cursor->SetSteady(true);
            grid->SetCursorAppearance(cursor);
            grid->pointer_warp_request = 0;  // leaves the pointer where it is
            const app::captured_picture_t picture = FrameAt(10.45);
            ASSERT_FALSE(picture.pixels.empty());
            SavePicture(picture, "grid_menu.png");
            const auto row_light = [&](int row, int channel) {
                int sum = 0;
                const int top = 120 + row * static_cast<int>(grid->cell_height());
                for (int y = top + 2; y < top + static_cast<int>(grid->cell_height()) - 2; ++y)
                    for (int x = 770; x < 990; ++x)
                        sum +=
                            (picture.pixels[std::size_t(y) * picture.width + x] >> (channel * 8)) &
                            0xFF;
                return sum;
            };
            // The cursor adds blue to the first row only; every row has text.
            EXPECT_GT(row_light(0, 0), row_light(2, 0) + 20000);
            for (int row = 0; row < 3; ++row) {
                int bright = 0;
                const int top = 120 + row * static_cast<int>(grid->cell_height());
                for (int y = top; y < top + static_cast<int>(grid->cell_height()); ++y)
                    for (int x = 760; x < 1000; ++x)
                        bright +=
                            (picture.pixels[std::size_t(y) * picture.width + x] >> 8 & 0xFF) > 0xC0;
                EXPECT_GT(bright, 20) << "row " << row;
            }
            grid.reset();
        }
        {
            SCOPED_TRACE("the picture cursor is drawn at the pointer");
            win::Rect window;
            ASSERT_TRUE(win::GetWindowRect(app::main_window(), &window));
            win::SetCursorPos(window.left + 640, window.top + 360);
            app::SetCursorState(1);
            const app::captured_picture_t picture = FrameAt(10.44);
            std::size_t cursor_pixels = 0;
            for (int y = 340; y < 400; ++y)
                for (int x = 620; x < 680; ++x)
                    cursor_pixels +=
                        (picture.pixels[std::size_t(y) * picture.width + x] & 0xFFFFFF) != 0;
            EXPECT_GT(cursor_pixels, 20u);
            app::SetCursorState(0);
        }
        {
            SCOPED_TRACE("a key from the event queue is held after one frame");
            constexpr int kVirtualKeyA = 'A';
            vessik::core::input_device_i& input = vessik::core::input_device();
            DIApplication* object = DIApplication::Instance();
            ASSERT_NE(object, nullptr);
            const double clock_before = object->input_clock();
            EXPECT_EQ(input.key_state(kVirtualKeyA, false) & 0x80, 0);
            input::RawInput report;
            report.type = input::kRimTypeKeyboard;
            report.size = input::kRawKeyboardSize;
            report.keyboard.make_code = 0x1E;
            report.keyboard.virtual_key = kVirtualKeyA;
            PostRaw(report);
            RunFrameAt(10.49);
            EXPECT_NE(input.key_state(kVirtualKeyA, false) & 0x80, 0);
            // The repeat timers run on the input clock, which the frame advances.
            EXPECT_NEAR(object->input_clock() - clock_before, 0.05, 1e-9);
        }
        {
            SCOPED_TRACE("the walking figure is drawn lit beside the crate");
            // The entry script runs again, so that a call frame exists and the
            // top process is drawn.
            CLuaScript* host = GetScriptHost();
            ASSERT_NE(host, nullptr);
            host->Open();
            script_hooks::scenario().register_lua_functions(host->state());
            host->ExecScript(CPathTable::Get(path_category::kScript, "trial"), "top");
            ASSERT_FALSE(host->frames().empty());
            ModelProcess models;
            ASSERT_NE(models.walker, nullptr) << LogText();
            ASSERT_NE(models.crate, nullptr) << LogText();
            app::captured_picture_t picture;
            for (double at = 10.5; at < 10.8; at += 1.0 / 30) picture = FrameAt(at);
            ASSERT_GT(models.draws, 0);
            ASSERT_FALSE(picture.pixels.empty());
            SavePicture(picture, "walker_and_crate.png");
            EXPECT_GT(WarmPixels(picture, /*left=*/true), 500u) << "the figure is missing";
            EXPECT_GT(WarmPixels(picture, /*left=*/false), 500u) << "the crate is missing";
            // The crate's extension file reads from the pack without errors.
            const std::unique_ptr<CXFileExtend> extend =
                LoadXFileExtend(CPathTable::Get(path_category::kMesh, "obj\\crate"));
            ASSERT_NE(extend, nullptr);
            EXPECT_EQ(extend->entries.size(), 4u);
            ASSERT_NE(extend->FindEntry(2, "glass"), nullptr);
            EXPECT_EQ(extend->FindEntry(2, "glass")->layer, 1);
        }
        {
            SCOPED_TRACE("a Japanese page types itself into the lower message window");
            // The walker's step left the entry script's call frame and its
            // script process on top, which runs the scenario frame.
            ASSERT_NE(NewestScriptProcess(), nullptr);
            current_message_window() = 0;
            ShowMessageWindowNow();
            // Bright pixels of the lower window's rows.
            const auto bright = [](const app::captured_picture_t& picture) {
                std::size_t count = 0;
                for (int y = picture.height * 3 / 4; y < picture.height; ++y)
                    for (int x = 0; x < picture.width; ++x) {
                        const std::uint32_t p = picture.pixels[std::size_t(y) * picture.width + x];
                        count += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
                    }
                return count;
            };
            const std::size_t before = bright(FrameAt(11.0));
            // "吾輩は猫である。名前はまだ無い。" in code page 932.
            const std::string page =
                "\x8C\xE1\x94\x79\x82\xCD\x94\x4C\x82\xC5\x82\xA0\x82\xE9\x81\x42"
                "\x96\xBC\x91\x4F\x82\xCD\x82\xDC\x82\xBE\x96\xB3\x82\xA2\x81\x42";
            std::uint32_t consumed = 0;
            bool page_start = true;
            message_line_request_t request;
            request.text = page;
            request.consumed = &consumed;
            request.page_start = &page_start;
            ASSERT_EQ(LayoutMessageLine(request), 1);
            EXPECT_TRUE(page_start);
            EXPECT_EQ(consumed, page.size() + 1);
            ASSERT_FALSE(typing_queue().entries.empty()) << LogText();
            ASSERT_NE(message_text_layer(0).texture, nullptr) << LogText();
            const std::size_t first = bright(FrameAt(11.02));
            EXPECT_FALSE(IsTypingQueueDrawn()) << "the page types at the text speed";
            app::captured_picture_t picture;
            for (double at = 11.05; at < 11.5; at += 1.0 / 30) picture = FrameAt(at);
            EXPECT_TRUE(IsTypingQueueDrawn());
            SavePicture(picture, "typed_page.png");
            const std::size_t typed = bright(picture);
            EXPECT_GT(first, before) << "the first characters show at once";
            EXPECT_GT(typed, first + 200) << "the rest of the page appears";
            // At the fastest text speed the next line is drawn whole at once.
            settings_values().TextSpeed = 12;
            request.text = std::string_view(page).substr(0, 16);
            ASSERT_EQ(LayoutMessageLine(request), 1);
            EXPECT_TRUE(IsTypingQueueDrawn());
            const app::captured_picture_t second = FrameAt(11.6);
            SavePicture(second, "second_line.png");
            EXPECT_GT(bright(second), typed + 200) << "the second line shows";
            HideMessageWindows(/*immediate=*/true);
        }
        {
            SCOPED_TRACE("a page waits, then a choice is decided by its shortcut key");
            ASSERT_NE(NewestScriptProcess(), nullptr);
            _page(/*page_id=*/1, /*wait=*/2.5, /*mark_read=*/false);
            EXPECT_GE(scenario_frame_state().auto_wait, 2500u);
            scenario_frame_state().script_wait = 0;
            scenario_frame_state().click_wait = false;
            scenario_frame_state().auto_wait = 0;
            _param("&yYes", 1, "");
            _param("&nNo", 2, "");
            _select(/*choice_id=*/1, /*cancel_allowed=*/false, /*cursor=*/0, {});
            ASSERT_EQ(CMenu::List().size(), 1u);
            const app::captured_picture_t shown = FrameAt(11.7);
            SavePicture(shown, "choice.png");
            EXPECT_GT(CountNotBlack(shown), 100u) << "the choice menu draws";
            RawKey(/*make_code=*/0x31, 'N', /*released=*/false);
            RunFrameAt(11.72);
            EXPECT_TRUE(CMenu::List().empty()) << "the decided menu is gone";
            EXPECT_EQ(GetScriptVar("Result"), 1);
            EXPECT_EQ(GetScriptVar("Code"), 2);
            RawKey(/*make_code=*/0x31, 'N', /*released=*/true);
            RunFrameAt(11.74);
        }
        {
            SCOPED_TRACE("links hear the wheel and Escape through the scenario process");
            link_state_t& links = link_state();
            links.links = {{"first", 10, {}}, {"second", 20, {}}};
            links.active = true;
            links.cancel_allowed = true;
            links.wait_count = 1;
            const auto send = [](win::Uint message, win::WParam wparam) {
                win::PostMessage(app::main_window(), message, wparam, 0);
                DispatchPending();
            };
            send(win::kWmMouseWheel, static_cast<win::WParam>(0xFF10u) << 16);  // -240
            EXPECT_EQ(links.wheel_rest, 0);
            send(win::kWmKeyDown, win::kVkEscape);
            EXPECT_FALSE(links.active);
            EXPECT_EQ(GetScriptVar("Code"), -1);
            EXPECT_EQ(links.wait_count, 0);
            RunFrameAt(11.76);
        }
        {
            SCOPED_TRACE("the scripts write debug lines and system flags through the player");
            CLuaScript* host = GetScriptHost();
            ASSERT_NE(host, nullptr);
            ASSERT_EQ(luaL_dostring(host->state(),
                                    "_DispDebugMsg('a debug line of the script') "
                                    "_SetSystemFlag(17, true)"),
                      0);
            EXPECT_NE(LogText().find("a debug line of the script"), std::string::npos);
            EXPECT_EQ(current_message_window(), 1);
            current_message_window() = 0;
        }
        {
            SCOPED_TRACE("the main window's backlog command shows the history over the scene");
            // The page goes to the history as the script's record function puts it.
            script_hooks::scenario().backlog_add_entry(
                "\x8C\xE1\x94\x79\x82\xCD\x94\x4C\x82\xC5\x82\xA0\x82\xE9\x81\x42", "Fa", nullptr,
                nullptr);
            // The sample background lies under the scenario.
            ASSERT_EQ(LoadPictureLayer(0, "BG", "bg01", 0, 1, 1, false), gpu::kOk) << LogText();
            // Bright pixels where a lone record's first line sits (the
            // bottom slot), and the blue of the background's sky.
            const auto bright = [](const app::captured_picture_t& picture) {
                std::size_t count = 0;
                for (int y = 578; y < 596; ++y)
                    for (int x = 230; x < 440; ++x) {
                        const std::uint32_t p = picture.pixels[std::size_t(y) * picture.width + x];
                        count += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
                    }
                return count;
            };
            const auto sky = [](const app::captured_picture_t& picture) {
                return picture.pixels[std::size_t(20) * picture.width + 100] & 255;
            };
            const app::captured_picture_t behind = FrameAt(11.8);
            ASSERT_EQ(behind.width, 1280);
            const std::size_t before = bright(behind);
            EXPECT_TRUE(button_bar().enabled[kLogButton]) << "the bar's LOG button lights up";
            const auto command = [] {
                win::SendMessage(app::main_window(), win::kWmCommand, 41019, 0);
            };
            command();
            ASSERT_TRUE(script_hooks::scenario().backlog_window_exists()) << LogText();
            app::captured_picture_t picture;
            // Past its fade-in.
            for (double at = 11.85; at < 12.2; at += 1.0 / 30) picture = FrameAt(at);
            SavePicture(picture, "backlog.png");
            EXPECT_GT(bright(picture), before + 50) << "the record shows";
            EXPECT_LT(sky(picture), sky(behind) * 7 / 10) << "the scene is dimmed";
            command();
            for (double at = 12.2; at < 12.6; at += 1.0 / 30) RunFrameAt(at);
            EXPECT_FALSE(script_hooks::scenario().backlog_window_exists()) << "faded out";
        }
        {
            SCOPED_TRACE("the scene shows a background, a stand that changes pose and a wipe");
            ASSERT_NE(NewestScriptProcess(), nullptr);
            ASSERT_EQ(LoadPictureLayer(0, "BG", "bg01", 0, 1, 1, false), gpu::kOk) << LogText();
            scenario_functions::stand("s_fa01", 3, 0.0, 0);
            app::captured_picture_t picture = FrameAt(13.0);
            SavePicture(picture, "scene_stand.png");
            const auto at = [&](int x, int y) {
                return picture.pixels[std::size_t(y) * picture.width + x] & 0xFFFFFF;
            };
            EXPECT_EQ(at(640, 450), 0xC8405Au) << "Fa's dress at the centre";
            EXPECT_GT(at(100, 20) & 0xFF, (at(100, 20) >> 16) & 0xFF) << "the sky is blue";
            // The waving pose cross-fades in place; its raised hand shows.
            scenario_functions::stand("s_fa02", 1, 0.3, 0);
            EXPECT_NE(FindLayer("FADE"), nullptr);
            for (double t = 13.05; t < 13.5; t += 0.05) picture = FrameAt(t);
            EXPECT_EQ(FindLayer("FADE"), nullptr) << "the capture removed itself";
            EXPECT_EQ(at(740, 140), 0xF2C9A0u) << "the raised hand";
            // A dark copy of the background wipes in from the left.
            ASSERT_EQ(LoadPictureLayer(0, "CG", "bg01", 10, 1, 1, false), gpu::kOk);
            FindLayer("CG")->colour = 0x00404040u;
            FindLayer("CG")->flags |= D3DPlane::kColourPending;
            scenario_functions::trans("CG", "wipe", 0.2);
            ASSERT_NE(FindLayerEntryByPrefix("CG")->texture, nullptr) << LogText();
            EXPECT_NE(FindLayerEntryByPrefix("CG")->effect, nullptr) << "the transition shader";
            scenario_functions::effect(
                {.kind = 16, .alpha = 255, .red = 0x40, .green = 0x40, .blue = 0x40, .time = 1.0});
            scenario_functions::effect({.kind = 0, .text = "CG"});
            for (double t = 13.55; t < 14.06; t += 0.05) picture = FrameAt(t);
            SavePicture(picture, "scene_wipe.png");
            const auto light = [&](int x, int y) {
                const std::uint32_t c = at(x, y);
                return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255);
            };
            // The sky is the same colour along a row: the left is covered by
            // the dark copy, the right not yet.
            EXPECT_LT(light(40, 300) * 2, light(1240, 300));
            // Fa's face stands beside the message window showing her line.
            current_message_window() = 0;
            message_window(0).pending_texts = {"\x82\xCD\x82\xA2\x81\x42"};  // "はい。"
            FlushPendingLines();
            ShowMessageWindowNow();
            ShowFace("fa01");
            ASSERT_NE(message_face(0).plane, nullptr) << LogText();
            picture = FrameAt(14.08);
            SavePicture(picture, "scene_face.png");
            int skin = 0;
            for (int y = 300; y < 720; ++y)
                for (int x = 0; x < 200; ++x) skin += at(x, y) == 0xF2C9A0u ? 1 : 0;
            EXPECT_GT(skin, 2000) << "the face at the lower left";
            ShowFace("*");
            HideMessageWindows(/*immediate=*/true);
            // The closed curtain covers everything.
            scene_curtain() = {.value = 0, .closing = true};
            EXPECT_EQ(CountNotBlack(FrameAt(14.1)), 0u);
            scene_curtain() = {};
            RemoveLayers(nullptr);
        }
        {
            SCOPED_TRACE("F1 hides the game behind the text editor, whose text is kept");
            ASSERT_NE(app::windowed_flag(), 0);  // the window editor
            settings_values().WindowDisguiseType = 2;
            app_testing::ScriptedAnswers answers;
            answers.answer = 6;  // Yes to the restore question
            const win::Haccel accelerators = win::LoadAccelerators(app::kMainAcceleratorsId);
            const auto pump = [&] {
                win::Msg msg;
                while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) {
                    if (win::TranslateAccelerator(msg.hwnd, accelerators, &msg) != 0) continue;
                    win::TranslateMessage(&msg);
                    win::DispatchMessage(&msg);
                }
            };
            win::PostMessage(app::main_window(), win::kWmKeyDown, win::kVkF1, 0);
            pump();
            auto* editor = dynamic_cast<app::TDISGUISE_NOTEPAD_WINDOW*>(app::active_disguise());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(win::GetWindowTextA(app::main_window(), 4096), "無題 - メモ帳");
            const win::Hwnd edit = win::GetDlgItem(editor->editor(), app::kNotepadEdit);
            win::UserType(edit, L"hello");
            // F1 typed in the editor: the restore question, answered Yes.
            win::PostMessage(edit, win::kWmKeyDown, win::kVkF1, 0);
            pump();
            EXPECT_EQ(app::active_disguise(), nullptr);
            EXPECT_EQ(answers.texts, (std::vector<std::string>{"戻しますか？"}));
            std::ifstream memo(win::ToHostPath(std::wstring_view(
                                   CPathTable::GetW(user_path_category::kUserFile, L"memo.txt"))),
                               std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(memo), {}};
            EXPECT_EQ(bytes, std::string("\xFF\xFEh\0e\0l\0l\0o\0", 12));
        }
        {
            SCOPED_TRACE("F8 opens the settings on the sound page; the music level is stored");
            const win::Haccel accelerators = win::LoadAccelerators(app::kMainAcceleratorsId);
            std::wstring page_title;
            app_testing::ScriptedUser player([&](win::Hwnd dialog) {
                const win::WindowRecord tab = win::RecordOf(win::GetDlgItem(dialog, 1270));
                page_title = tab.items.at(static_cast<std::size_t>(tab.selection));
                win::UserMoveSlider(win::GetDlgItem(app::settings_page_window(), 1236), 70);
            });
            win::PostMessage(app::main_window(), win::kWmKeyDown, win::kVkF1 + 7, 0);
            win::Msg msg;
            while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) {
                if (win::TranslateAccelerator(msg.hwnd, accelerators, &msg) != 0) continue;
                win::TranslateMessage(&msg);
                win::DispatchMessage(&msg);
            }
            EXPECT_EQ(page_title, L"サウンド");
            std::int32_t stored = 0;
            EXPECT_TRUE(read_setting_dword("MusicVolume", &stored));
            EXPECT_EQ(stored, 70);
            EXPECT_EQ(effective_volumes().music,
                      compute_effective_volumes(settings_values()).music);
            EXPECT_EQ(app::dialog_box_mode(), 0);
        }
    });
}

// The sample content's voices, name records, music and sounds as the
// running program's scenario plays them.
TEST_F(ProgramFramesTest, TheRunningProgramPlaysTheSampleVoicesNamesAndMusic) {
    RunProgram([&] {
        {
            SCOPED_TRACE("a voice of speaker Fa plays from the pack at its speaker's volume");
            EXPECT_EQ(sound::speaker_volumes().speaker_volume("Fa00001", false), 100);
            ASSERT_EQ(_playvoice("Fa00001"), 1) << LogText();
            ASSERT_EQ(scenario_voices().voices.size(), 1u);
            EXPECT_NE(scenario_voices().voices[0]->GetStatus() & 1, 0u);
            EXPECT_NEAR(_getvoicetime("Fa00001"), 1.25, 0.05);
            EXPECT_GT(_getvoicetime("*"), 0.0);
            // The speaker's first use stored its word for the voice page.
            win::Dword word = 0;
            EXPECT_TRUE(read_registry_dword(L"voice", win::kHkeyCurrentUser, "FEMALE_A", &word));
            EXPECT_EQ(word, 100u);
        }
        {
            SCOPED_TRACE("the sample speaker's name record");
            const char* name = "\x83\x74\x83\x40\x83\x69";  // "ファナ" in code page 932
            const name_record_t& record = FindNameRecord(name);
            // "【ファナ】"
            EXPECT_EQ(FormatSpeakerName(record, name), "\x81\x79\x83\x74\x83\x40\x83\x69\x81\x7A");
            EXPECT_EQ(record.colour, 0xFFFFC8DCu);
            EXPECT_EQ(FindNameRecord("nobody").display, "%s");
        }
        {
            SCOPED_TRACE("a background channel plays behind the text until Fa speaks");
            double at = 20.0;
            ASSERT_NE(EnterTrial(at), nullptr) << LogText();
            ASSERT_NE(NewestScriptProcess(), nullptr);
            StopAllVoices();
            const back_voice_candidate_t candidates[] = {{"Fa00002", 100}, {"Fa00003", 100}};
            _backvoice(1, false, false, candidates);
            RunFrameAt(at += 0.02);
            back_voice_channel_t& channel = back_voice_channels().at(1);
            ASSERT_NE(channel.current.get(), nullptr) << LogText();
            // Started from its candidates. Whether it still plays is not
            // asked: the output plays in real time, and one sanitized frame
            // on a loaded machine can outlast the short voice.
            EXPECT_TRUE(channel.current_name == "Fa00002" || channel.current_name == "Fa00003")
                << channel.current_name;
            const held_sound_t background = channel.current;
            ASSERT_EQ(_playvoice("Fa00001"), 1);
            // The next frame checks the channel, while the voice surely plays.
            channel.check_timer = 0;
            RunFrameAt(at += 0.02);
            EXPECT_EQ(channel.current.sound, nullptr);
            EXPECT_EQ(channel.fading.size(), 1u);
            for (int i = 0; i < 8; ++i) RunFrameAt(at += 1.0 / 15);
            EXPECT_EQ(background.get(), nullptr) << "faded out and released";
        }
        {
            SCOPED_TRACE(
                "a voiced page of Fa over the scene goes to the backlog, which replays it");
            ASSERT_NE(NewestScriptProcess(), nullptr);
            StopAllVoices();
            double at = 30.0;
            ASSERT_EQ(LoadPictureLayer(0, "BG", "bg01", 0, 1, 1, false), gpu::kOk) << LogText();
            scenario_functions::stand("s_fa01", 3, 0.0, 0);
            // Pixels in the pink of Fa's name record.
            const auto pink = [](const app::captured_picture_t& picture) {
                std::size_t count = 0;
                for (const std::uint32_t p : picture.pixels) {
                    const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
                    count += r >= 235 && g >= 180 && g <= 215 && b >= 205 ? 1 : 0;
                }
                return count;
            };
            const std::size_t before = pink(FrameAt(at += 0.02));
            // The page as the script's voice, name and text functions leave it.
            ASSERT_EQ(_playvoice("Fa00001"), 1) << LogText();
            current_message_window() = 0;
            message_window(0).speaker_name = "\x83\x74\x83\x40\x83\x69";  // "ファナ"
            // "こんにちは。" in code page 932.
            message_window(0).pending_texts = {"\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x42"};
            _page(/*page_id=*/2, /*wait=*/0, /*mark_read=*/false);
            app::captured_picture_t picture;
            picture = FramesAt(at, 20, 1.0 / 30);
            SavePicture(picture, "voiced_page.png");
            EXPECT_EQ(picture.pixels[std::size_t(450) * picture.width + 640] & 0xFFFFFF, 0xC8405Au)
                << "Fa stands at the centre";
            EXPECT_GT(pink(picture), before + 20) << "the name line in its record's colour";
            ASSERT_FALSE(GetBacklog().history().empty());
            EXPECT_EQ(GetBacklog().history().back().name, "\x83\x74\x83\x40\x83\x69");

            StopAllVoices();
            win::SendMessage(app::main_window(), win::kWmCommand, 41019, 0);
            ASSERT_TRUE(script_hooks::scenario().backlog_window_exists()) << LogText();
            picture = FramesAt(at, 12, 1.0 / 30);
            SavePicture(picture, "voiced_backlog.png");
            EXPECT_GT(pink(picture), 20u) << "the backlog shows the name in its colour";
            // Enter on the newest record replays its voice.
            backlog_voice_replayed() = 0;
            RawKey(/*make_code=*/0x1C, win::kVkReturn, /*released=*/false);
            RunFrameAt(at += 1.0 / 30);
            EXPECT_EQ(backlog_voice_replayed(), 1) << LogText();
            // The list held no voice before the replay and holds the voices
            // the player started. Whether it still plays is not asked: the
            // device plays it in real time, and a slow frame can outlast it.
            EXPECT_FALSE(scenario_voices().voices.empty()) << "the replay started a voice";
            RawKey(/*make_code=*/0x1C, win::kVkReturn, /*released=*/true);
            RunFrameAt(at += 1.0 / 30);
            win::SendMessage(app::main_window(), win::kWmCommand, 41019, 0);
            for (int frame = 0; frame < 12; ++frame) RunFrameAt(at += 1.0 / 30);
            EXPECT_FALSE(script_hooks::scenario().backlog_window_exists()) << "faded out";
            StopAllVoices();
            HideMessageWindows(/*immediate=*/true);
            RemoveLayers(nullptr);
        }
        {
            SCOPED_TRACE("music 1 and the cursor sound play from the pack");
            _playmusic(1, 1, 100);
            EXPECT_EQ(GetScriptVar("MusicNo"), 1);
            EXPECT_NE(music_path().find("bgm01a.wav"), std::string::npos);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!bgm_running() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            EXPECT_TRUE(bgm_running());
            const std::size_t before = DirectSound::GetSoundList().size();
            _playsound("se004", "", 100, 0);
            EXPECT_EQ(DirectSound::GetSoundList().size(), before + 1);
        }
        {
            SCOPED_TRACE("a script builds a scene and a named page through the script functions");
            ASSERT_NE(NewestScriptProcess(), nullptr);
            const std::string scene =
                "_layer('..\\\\bg01', '', 0, 0, 0, 0, -1, -1, -1)"
                "_layer('', 'box', 255, 40, 200, 40, 5, 100, 100)"
                "_effect(2, 0.5, 0.25, 0, 0, 0, 0, '', 0, 0)"
                "_effect(0, 0, 0, 0, 0, 0, 0, 'box', 0, 0)"
                "_name('Fa') _text('Hello, trial.') _page(-1, 0, false)";
            ASSERT_TRUE(GetScriptHost()->LoadScriptBuffer("scene", scene.data(), scene.size()))
                << LogText();
            app::captured_picture_t picture;
            for (double at = 40.0; at < 40.5; at += 1.0 / 30) picture = FrameAt(at);
            SavePicture(picture, "script_scene.png");
            const auto at = [&](int x, int y) {
                return picture.pixels[std::size_t(y) * picture.width + x] & 0xFFFFFF;
            };
            EXPECT_GT(at(100, 20) & 0xFF, (at(100, 20) >> 16) & 0xFF) << "the sky is blue";
            EXPECT_EQ(at(690, 230), 0x28C828u) << "the box moved to the centre top";
            EXPECT_NE(at(620, 230), 0x28C828u);
            std::size_t bright = 0;
            for (int y = picture.height * 3 / 4; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const std::uint32_t p = picture.pixels[std::size_t(y) * picture.width + x];
                    bright += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
                }
            EXPECT_GT(bright, 100u) << "the typed name and text";
            HideMessageWindows(/*immediate=*/true);
            RemoveLayers(nullptr);
        }
    });
}

// The scripts' own functions for figures, faces, music, voices, lots and
// choices, called from Lua in the running program over the sample content.
TEST_F(ProgramFramesTest, TheRunningProgramRunsTheFigureSoundAndChoiceFunctionsFromLua) {
    RunProgram([&] {
        double at = 20.0;
        CLuaScript* host = EnterTrial(at);
        ASSERT_NE(host, nullptr);
        std::string texts;  // the sixteen texts of _select, all empty
        for (int i = 0; i < 16; ++i) texts += ", nil";
        const std::string scene =
            "_playmusic(1, 1, 100) _stand('s_fa01', 4, 0, 0) _face('fa01')\n"
            "voiced = _playvoice('Fa00001', false) voice_time = _getvoicetime('*')\n"
            "_clearlot() _setlot(5, 1) lot = _getlot()\n"
            "_param('!&+1First', 7, '') _param('&-2Second', 8, '')\n"
            "_select(1, true, 0" +
            texts +
            ")\n"
            "_stand('s_fa02', 11, 0, 0)\n";
        ASSERT_TRUE(host->LoadScriptBuffer("scene", scene.data(), scene.size())) << LogText();
        app::captured_picture_t picture;
        picture = FramesAt(at, 3, 0.02);

        EXPECT_EQ(GetScriptVar("MusicNo"), 1);
        lua_State* L = host->state();
        lua_getglobal(L, "voiced");
        EXPECT_TRUE(lua_toboolean(L, -1));
        lua_getglobal(L, "voice_time");
        EXPECT_GT(lua_tonumber(L, -1), 0.0);
        lua_getglobal(L, "lot");
        EXPECT_EQ(lua_tonumber(L, -1), 5.0);
        lua_pop(L, 3);

        CLayer* figure = FindLayer("s_fa01");
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->stand_slot, 4);
        const int dress = LeftmostColumn(picture, 0xFFC8405Au);
        EXPECT_GE(dress, 0) << "the figure's dress is drawn";
        EXPECT_LT(dress, picture.width / 2) << "in the left half, at position 4";
        EXPECT_NE(message_face(current_message_window()).plane, nullptr);
        EXPECT_EQ(FindLayer("s_fa02"), nullptr) << "position 11 places nothing";
        EXPECT_NE(LogText().find("Stand(s_fa02): error. position(11)"), std::string::npos);

        EXPECT_TRUE(choice_state().active);
        const CMenu* menu = CMenu::Active();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->items().size(), 2u);
        EXPECT_EQ(menu->items()[0].text, " First(1) ");
        EXPECT_EQ(menu->items()[1].text, " Second ");
    });
}

// The sample scene of "trial" played as a player plays it: clicks on the
// message window finish its pages, the key 2 picks the second way, and the
// script's log lines follow the answer, the way taken and the voices.
TEST_F(ProgramFramesTest, TheSampleSceneGoesOnByClicksAndAChosenAnswer) {
    reset_read_flags_for_testing();
    RunProgram([&] {
        // The start-up opened the title; its "start" enters the scene, and
        // the frames play it.
        double at = 20.0;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        const auto play_until = [&](const std::function<bool()>& done, int click_every) {
            return PlayUntil(at, done, click_every);
        };

        ASSERT_TRUE(play_until([] { return scenario_frame_state().click_wait; }, 0)) << LogText();
        ASSERT_TRUE(Logged("trial: voice Fa00001 ")) << LogText();
        EXPECT_FALSE(Logged("trial: voice Fa00001 0.00 s")) << "the voice has a length";
        {
            SCOPED_TRACE("the first page shows the hill, Fa, her name plate and the typed text");
            app::captured_picture_t page;
            page = FramesAt(at, 45, 1.0 / 30);
            SavePicture(page, "sample_scene.png");
            // Pixels of the design rectangle [x0, x1) x [y0, y1) that `match`.
            const auto count = [&](int x0, int y0, int x1, int y1, auto match) {
                const double scale = app::screen_scale();
                std::size_t found = 0;
                for (int y = int(y0 * scale); y < int(y1 * scale); ++y)
                    for (int x = int(x0 * scale); x < int(x1 * scale); ++x)
                        found += match(page.pixels[std::size_t(y) * page.width + x]) ? 1 : 0;
                return found;
            };
            const auto channel = [](std::uint32_t p, int shift) { return int(p >> shift & 255); };
            EXPECT_GT(count(0, 0, 1280, 100,
                            [&](std::uint32_t p) { return channel(p, 0) > channel(p, 16); }),
                      100000u)
                << "the evening sky";
            EXPECT_GT(
                count(0, 0, 1280, 720, [](std::uint32_t p) { return (p & 0xFFFFFF) == 0xC8405Au; }),
                1000u)
                << "Fa's dress";
            const auto near = [&](std::uint32_t colour) {
                return [=](std::uint32_t p) {
                    for (int shift : {0, 8, 16})
                        if (std::abs(channel(p, shift) - channel(colour, shift)) > 24) return false;
                    return true;
                };
            };
            EXPECT_GT(count(140, 530, 640, 590, near(0xFFC8DC)), 50u) << "the name in its colour";
            EXPECT_GT(count(140, 590, 1150, 680, near(0xFFFFFF)), 200u) << "the typed text";
        }
        EXPECT_NE(FindLayer("s_fa01"), nullptr);
        {
            SCOPED_TRACE("a quick save on page 2 and a quick load on page 3 bring page 2 back");
            const auto waits_on_page = [](std::uint32_t page) {
                return [page] {
                    return replay_state().page_counter == page && scenario_frame_state().click_wait;
                };
            };
            ASSERT_TRUE(play_until(waits_on_page(2), 10)) << LogText();
            const std::string page_two = current_scene_text().text;
            win::SendMessage(app::main_window(), win::kWmCommand, 41001, 0);
            EXPECT_TRUE(vessik::toplevel_menu_stack().empty()) << "a quick save asks nothing";
            const std::wstring data = SaveSlotPath(0, L".dat");
            EXPECT_TRUE(data.ends_with(L"save001.dat"));
            EXPECT_TRUE(IsSaveFileValid(data.c_str())) << LogText();
            thumbnail_t thumbnail;
            EXPECT_EQ(ReadSlotThumbnail(0, thumbnail), 0) << "save001.bmp with slot 0's record";
            std::string shown = page_two;
            std::erase(shown, '\n');
            EXPECT_EQ(thumbnail.text, shown) << "the page's text, without its line breaks";

            ASSERT_TRUE(play_until([] { return !CMenu::List().empty(); }, 10)) << LogText();
            EXPECT_NE(current_scene_text().text, page_two);
            win::SendMessage(app::main_window(), win::kWmCommand, 41000, 0);
            ASSERT_EQ(vessik::toplevel_menu_stack().size(), 1u) << "a quick load asks first";
            // The box sees the key up before it takes a press as an answer.
            RunFrameAt(at += 1.0 / 30);
            RunFrameAt(at += 1.0 / 30);
            RawKey(0x15, 'Y', /*released=*/false);
            RunFrameAt(at += 1.0 / 30);
            RawKey(0x15, 'Y', /*released=*/true);
            ASSERT_TRUE(play_until([] { return vessik::toplevel_menu_stack().empty(); }, 0));
            EXPECT_TRUE(CMenu::List().empty()) << "the load left the choice";
            ASSERT_TRUE(play_until(waits_on_page(2), 0)) << LogText();
            // Page 2's lines are shown again (the text saved before them is
            // not replayed into the scene text).
            const std::string loaded = current_scene_text().text;
            EXPECT_FALSE(loaded.empty());
            EXPECT_TRUE(page_two.ends_with(loaded)) << loaded;
            app::captured_picture_t page;
            page = FramesAt(at, 45, 1.0 / 30);
            SavePicture(page, "quick_load.png");
            EXPECT_GT(CountNotBlack(page), 100000u) << "the scene is drawn again";
        }
        ASSERT_TRUE(play_until([] { return !CMenu::List().empty(); }, 10)) << LogText();
        ASSERT_EQ(CMenu::List().front()->items().size(), 2u);

        RawKey(/*make_code=*/0x03, '2', /*released=*/false);
        RunFrameAt(at += 1.0 / 30);
        RawKey(/*make_code=*/0x03, '2', /*released=*/true);
        ASSERT_TRUE(play_until([] { return Logged("trial: voice Fa00003 "); }, 0)) << LogText();
        EXPECT_EQ(GetScriptVar("Result"), 1);
        EXPECT_EQ(GetScriptVar("Code"), 20);
        {
            SCOPED_TRACE("the answer is kept in the choice history of the user folder");
            std::ifstream in(win::ToHostPath(ChoiceHistoryPath()), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            const std::vector<choice_history_record_t> history = ParseChoiceHistory(bytes);
            ASSERT_EQ(history.size(), 1u);
            EXPECT_EQ(history[0].name, "trial");
            ASSERT_EQ(history[0].points.size(), 2u) << "choice 1 of the script";
            EXPECT_EQ(history[0].points[1], std::vector<std::int32_t>{20});
        }
        const std::string log = LogText();
        const std::size_t answer = log.find("trial: Result 1 Code 20");
        const std::size_t way = log.find("trial: branch town");
        ASSERT_NE(answer, std::string::npos) << log;
        ASSERT_NE(way, std::string::npos) << log;
        EXPECT_LT(answer, way);
        EXPECT_LT(way, log.find("trial: voice Fa00003 "));
        EXPECT_EQ(log.find("trial: branch forest"), std::string::npos);
        EXPECT_NE(FindLayer("s_fa02"), nullptr) << "Fa waves on the third page";

        // The third page's click passes the save point on to "departure".
        EXPECT_TRUE(play_until([] { return Logged("trial: departure"); }, 10)) << LogText();
        EXPECT_TRUE(play_until([] { return Logged("trial: the way kept 20"); }, 0)) << LogText();
        // The last page types to its end: no character waits on a font that
        // the end of this run releases.
        EXPECT_TRUE(play_until([] { return IsTypingQueueDrawn(); }, 0));

        // After the last page the staff roll plays on the music's clock, then
        // the title returns, reading back the flag file the scene wrote.
        static std::uint32_t music = 0;
        music = 0;
        set_staff_music_clock_for_testing([] { return music; });
        ASSERT_TRUE(play_until([] { return staff_state().process != nullptr; }, 10)) << LogText();
        EXPECT_EQ(staff_state().rolls.size(), 1u) << "the sample roll loaded";
        music = 6000;
        app::captured_picture_t roll = FrameAt(at += 0.05);
        SavePicture(roll, "sample_staff_roll.png");
        std::size_t dark = 0;
        for (const std::uint32_t p : roll.pixels) dark += (p & 0xFF) < 0x80 ? 1 : 0;
        EXPECT_GT(dark, 50u) << "lines of text on white";
        music = 21000;
        EXPECT_TRUE(play_until([] { return title_process() != nullptr; }, 0)) << LogText();
        set_staff_music_clock_for_testing(nullptr);
        EXPECT_EQ(FindProcess("Staffroll"), 0u);
        EXPECT_TRUE(Logged("title: seen opening true ending true")) << LogText();
        bool flag_file = false;
        std::error_code ignored;
        for (const auto& entry :
             fs::recursive_directory_iterator(solvenk::testing::TempHome(), ignored))
            flag_file = flag_file || entry.path().filename() == "save099.dat";
        EXPECT_TRUE(flag_file) << "the flag file in the user folder under $SOLVENK_HOME";
        ASSERT_TRUE(LoadTitleFlagData(99));
        EXPECT_TRUE(CheckFlag("opening"));
        EXPECT_TRUE(CheckFlag("ending"));
        EXPECT_FALSE(CheckFlag("epilogue"));
    });
    reset_read_flags_for_testing();
}

// The program opens on the sample title that its script builds: it draws the
// logo and the buttons, pulses the hovered button, opens the gallery's part
// menu, and "start" plays the sample scene.
TEST_F(ProgramFramesTest, TheProgramOpensOnTheSampleTitleWhoseStartPlaysTheScene) {
    RunProgram([&] {
        // The bright-channel value of a game-area pixel at design position
        // (x, y) of the 1280 x 720 picture.
        const auto pixel = [](const app::captured_picture_t& picture, int x, int y) {
            const double s = app::screen_scale();
            return picture.pixels[std::size_t(y * s) * picture.width + std::size_t(x * s)];
        };
        // The colour most of the 81 x 15 strip from 15 pixels left of (x, y)
        // has over three pictures taken 5.5 s apart: the title's fireflies
        // drift at random and one near the camera may cover a strip whole,
        // but a firefly lives at most 5 s, so it covers one picture only.
        std::vector<app::captured_picture_t> pictures;
        const auto area = [&pixel, &pictures](int x, int y) {
            std::map<std::uint32_t, int> counts;
            for (const app::captured_picture_t& picture : pictures)
                for (int dy = -7; dy <= 7; ++dy)
                    for (int dx = -15; dx <= 65; ++dx) ++counts[pixel(picture, x + dx, y + dy)];
            return std::max_element(
                       counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        };
        double at = 20.0;
        app::captured_picture_t picture;
        picture = FramesAt(at, 20, 0.1);
        pictures.push_back(picture);
        for (int later = 0; later < 2; ++later) {
            picture = FramesAt(at, 11, 0.5);
            pictures.push_back(picture);
        }
        ASSERT_NE(title_process(), nullptr) << LogText();
        ASSERT_EQ(title_screen()->items.size(), 8u);
        SavePicture(picture, "sample_title.png");
        EXPECT_TRUE(Logged("title: seen opening false ending false"));
        {
            SCOPED_TRACE("the logo and the buttons are drawn");
            EXPECT_GT(pixel(picture, 640, 190) & 0xFF, 0xA0u) << "the logo's blue band, in place";
            EXPECT_LT(area(640, 60) & 0xFF, 0x60u) << "the background above it";
            EXPECT_EQ(area(540, 340) & 0xFFFFFF, 0x2E8B57u) << "start";
            EXPECT_EQ(area(540, 430) & 0xFFFFFF, 0xD2781Eu) << "load";
            EXPECT_EQ(area(540, 520) & 0xFFFFFF, 0x7A4FC2u) << "gallery";
        }
        const auto centre = [](const TitleItem& item) {
            return win::Point{(item.hit.left + item.hit.right) / 2,
                              (item.hit.top + item.hit.bottom) / 2};
        };
        {
            SCOPED_TRACE("the hovered button shows its hover picture with the glow");
            const win::Point load = centre(*title_screen()->items[3]);
            MouseAt(load.x, load.y, {win::kWmMouseMove});
            EXPECT_EQ(title_screen()->hovered, 3);
            picture = FrameAt(at += 0.01);
            const std::uint32_t hovered = pixel(picture, 540, 430);
            EXPECT_GT(hovered & 0xFF, 0xC0u) << std::hex << hovered;
            EXPECT_GT(hovered >> 16 & 0xFF, 0xE0u) << std::hex << hovered;
        }
        {
            SCOPED_TRACE("gallery opens the ending's part menu, nothing of it seen yet");
            const win::Point gallery = centre(*title_screen()->items[4]);
            ClickAt(gallery.x, gallery.y);
            RunFrameAt(at += 0.02);
            EXPECT_TRUE(Logged("title: pick 3")) << LogText();
            ASSERT_TRUE(IsTitleMenuOpen());
            ASSERT_EQ(CMenu::Active()->items().size(), 2u);
            EXPECT_NE(CMenu::Active()->items()[0].flags & CMenu::kRowDisabled, 0u);
            EXPECT_TRUE(title_process()->active);
            ResetTitleMenu();
            RunFrameAt(at += 0.02);
        }
        {
            SCOPED_TRACE("start plays the scene's first page");
            ASSERT_TRUE(StartSampleScene(at)) << LogText();
            EXPECT_EQ(GetScriptVar("Result"), 1);
            EXPECT_TRUE(Logged("title: pick 1"));
            EXPECT_TRUE(Logged("trial: scene"));
            for (int frame = 0; frame < 300 && !scenario_frame_state().click_wait; ++frame)
                picture = FrameAt(at += 1.0 / 30);
            ASSERT_TRUE(scenario_frame_state().click_wait) << LogText();
            picture = FramesAt(at, 20, 1.0 / 30);
            std::size_t dress = 0;
            for (const std::uint32_t p : picture.pixels) dress += (p & 0xFFFFFF) == 0xC8405Au;
            EXPECT_GT(dress, 1000u) << "Fa stands on the first page";
            EXPECT_TRUE(CheckFlag("opening")) << "the scene is remembered as seen";
        }
    });
}

// The title's "dungeon" opens the sample cave: a battle whose first floor is
// generated and shown with its stage. The game data reset ends the battle.
TEST_F(ProgramFramesTest, TheTitlesDungeonButtonShowsTheFirstFloorOfTheCave) {
    RunProgram([&] {
        double at = 20.0;
        app::captured_picture_t picture;
        picture = FramesAt(at, 20, 0.1);
        ASSERT_NE(title_process(), nullptr) << LogText();
        ASSERT_TRUE(ClickTitleButton(4)) << "the title's dungeon button";
        // The reward charm's actor's height in each frame that shows it.
        const auto charm_height = []() -> std::optional<float> {
            vessik::battle::system_t* battle = vessik::battle::current_system();
            if (battle == nullptr) return std::nullopt;
            for (const auto& [cell, object] : battle->lowers) {
                if (object->base_record().id() != 0x02000201) continue;
                if (const auto actor = battle->ui().implement().actors().find_actor(object->id()))
                    return actor->base_position().y;
            }
            return std::nullopt;
        };
        std::vector<float> charm_heights;
        for (int frame = 1; frame <= 30; ++frame) {
            if (frame < 30)
                RunFrameAt(at += 1.0 / 30);
            else
                picture = FrameAt(at += 1.0 / 30);
            if (const auto height = charm_height()) charm_heights.push_back(*height);
        }
        EXPECT_TRUE(Logged("title: pick 4")) << LogText();
        // The charm appears just above its cell and drops onto it.
        ASSERT_FALSE(charm_heights.empty());
        EXPECT_GT(charm_heights.front(), 0.0f) << "above its cell in its first frame";
        EXPECT_LE(charm_heights.front(), 2.0f);
        EXPECT_EQ(charm_heights.back(), 0.0f) << "on its cell after the drop";
        for (std::size_t k = 1; k < charm_heights.size(); ++k)
            EXPECT_LE(charm_heights[k], charm_heights[k - 1]) << "it only falls, frame " << k;
        EXPECT_TRUE(Logged("loaded true")) << LogText();
        EXPECT_EQ(LogText().find("error"), std::string::npos) << LogText();
        vessik::battle::system_t* system = vessik::battle::current_system();
        ASSERT_NE(system, nullptr);
        ASSERT_TRUE(system->floor_ready());
        EXPECT_EQ(system->floor_desc.serial, 1);
        // The party stands on the floor: the hero in a room, the fox and the
        // slime each next to the one ahead of it.
        EXPECT_TRUE(Logged("dungeon: party placed true, player 0x01000001")) << LogText();
        // The drop tables of a normal game and the first floor's number.
        EXPECT_TRUE(
            Logged("dungeon: drop tables droppedinf_nml_dungeon_t+droppedinf_normal_t, floor no 1"))
            << LogText();
        // (The units are let go before the reset below unloads their tables.)
        {
            const auto hero = vessik::battle::active_player(*system);
            ASSERT_NE(hero, nullptr);
            // The script names the hero's cell without the grid's border.
            EXPECT_TRUE(Logged("dungeon: player cell " + std::to_string(hero->area().x0 - 2) +
                               ", " + std::to_string(hero->area().y0 - 2) + " facing 4"))
                << LogText();
            EXPECT_GE(system->floor_holder().layout()->room_of(
                          vessik::stratum::grid_index({hero->area().x0, hero->area().y0})),
                      0);
            EXPECT_EQ(hero->direction(), 4);
            std::shared_ptr<vessik::battle::unit::unit_t> ahead = hero;
            for (const std::int32_t id : {0x01000002, 0x01000101}) {
                const auto companion = vessik::battle::find_companion(*system, id, true);
                ASSERT_NE(companion, nullptr) << std::hex << id;
                EXPECT_EQ(vessik::battle::companion_before(*system, *companion, true, true), ahead);
                EXPECT_LE(std::max(std::abs(companion->area().x0 - hero->area().x0),
                                   std::abs(companion->area().y0 - hero->area().y0)),
                          1)
                    << "beside the hero";
                ahead = companion;
            }
        }
        // The floor's contents: two to four cave rats, one of each trap the
        // level's trap lottery holds (the pit and the sleep trap) and one or
        // two drawn from it, and the items of the floor's lottery.
        EXPECT_TRUE(Logged("dungeon: enemies true, traps true, items true")) << LogText();
        {
            std::size_t rats = 0, pits = 0, sleep_traps = 0, traps = 0, items = 0;
            for (const auto& [id, object] : system->units)
                rats += object->base_record().id() == 0x01000104;
            for (const auto& [cell, object] : system->lowers) {
                const std::int32_t kind = object->base_record().id();
                pits += kind == 0x01000003;
                sleep_traps += kind == 0x01000193;
                traps += kind == 0x01000003 || kind == 0x01000193;
                items +=
                    dynamic_cast<const vessik::battle::unit::litem_t*>(object.get()) != nullptr;
            }
            EXPECT_GE(rats, 2u);
            EXPECT_LE(rats, 4u);
            EXPECT_TRUE(Logged("dungeon: enemy count " + std::to_string(rats))) << LogText();
            EXPECT_GE(pits, 1u);
            EXPECT_GE(sleep_traps, 1u);
            EXPECT_GE(traps, 3u);
            EXPECT_LE(traps, 4u);
            EXPECT_GE(items, 1u);
        }
        // The reward: the charm every reward draws, and the camera on the hero.
        EXPECT_TRUE(Logged("dungeon: reward 0, look true")) << LogText();
        // The look at the player at once: the camera's look-at point jumps to
        // the centre of the hero's cells and the hero's actor is its target,
        // so the hero stands in the middle of the picture.
        {
            const auto hero = vessik::battle::active_player(*system);
            ASSERT_NE(hero, nullptr);
            const gpu::Vector3 centre = vessik::stratum::grid_to_world(
                {hero->area().x0, hero->area().y0, hero->area().x1, hero->area().y1});
            const auto& look_at = system->scene_3d().scene().working.camera;
            EXPECT_EQ((std::array<float, 3>{look_at[0], look_at[1], look_at[2]}),
                      (std::array<float, 3>{centre.x, centre.y, centre.z}));
            EXPECT_EQ(system->ui().implement().camera_targets.look_target.lock(),
                      system->ui().implement().actors().find_actor(hero->id()));
            const gpu::Vector3 on_screen =
                gpu::Vec3Project(centre, d3d_app->viewport, d3d_app->projection, d3d_app->view,
                                 gpu::MatrixIdentity());
            const gpu::Viewport& viewport = d3d_app->viewport;
            EXPECT_NEAR(on_screen.x, static_cast<float>(viewport.x) + viewport.width / 2.0f, 1.0f);
            EXPECT_NEAR(on_screen.y, static_cast<float>(viewport.y) + viewport.height / 2.0f, 1.0f);
        }
        // The script's operation guide shows; the turn row's key is the
        // hero's first command key. The scenario's overlay pass fades and
        // draws it, which does not run while the battle is the top process:
        // it stays at the start of its fade, off the battle's picture.
        EXPECT_TRUE(Logged("dungeon: turn key " +
                           vessik::Interface::key_binding_text(313, 2, 0, false) + ", guide true"))
            << LogText();
        ASSERT_TRUE(vessik::Interface::is_operation_guide());
        EXPECT_LT(vessik::Interface::operation_guides().back()->alpha, 0.1);
        {
            std::size_t charms = 0;
            for (const auto& [cell, object] : system->lowers)
                charms += object->base_record().id() == 0x02000201;
            EXPECT_EQ(charms, 1u);
        }
        // Every unit, pit and item has its actor, whose figure stands on the
        // unit's cell.
        {
            vessik::Interface::actor_registry_t& actors = system->ui().implement().actors();
            std::size_t shown = 0;
            const auto expect_on_cell = [&](std::uint32_t id, vessik::stratum::point_t cell) {
                const auto actor = actors.find_actor(id);
                ASSERT_NE(actor, nullptr) << std::hex << id;
                ASSERT_NE(actor->figure(), nullptr) << std::hex << id;
                const gpu::Vector3 world = vessik::stratum::grid_cell_to_world(cell);
                EXPECT_EQ(actor->figure()->raw->base.x, world.x) << std::hex << id;
                EXPECT_EQ(actor->figure()->raw->base.z, world.z) << std::hex << id;
                ++shown;
            };
            for (const auto& [id, object] : system->units) {
                const auto* unit = dynamic_cast<const vessik::battle::unit::unit_t*>(object.get());
                ASSERT_NE(unit, nullptr) << std::hex << id;
                expect_on_cell(id, {unit->area().x0, unit->area().y0});
            }
            for (const auto& [cell, object] : system->lowers)
                expect_on_cell(object->id(), {object->cell().x, object->cell().y});
            EXPECT_GE(shown, 3u + 2u + 2u + 1u) << "the party, rats, pits and items";
        }
        // Every unit carries its name and HP footer, and every floor object
        // its name's.
        {
            vessik::Interface::actor_registry_t& actors = system->ui().implement().actors();
            const auto expect_footer = [&](std::uint32_t id) {
                const auto actor = actors.find_actor(id);
                ASSERT_NE(actor, nullptr) << std::hex << id;
                EXPECT_NE(actor->footer(), nullptr) << std::hex << id;
            };
            for (const auto& [id, object] : system->units) expect_footer(id);
            for (const auto& [cell, object] : system->lowers) expect_footer(object->id());
        }
        // The slime twinkles: its actor keeps the energy ball of its aura.
        {
            const auto slime = vessik::battle::find_companion(*system, 0x01000101, true);
            ASSERT_NE(slime, nullptr);
            const auto actor = system->ui().implement().actors().find_actor(slime->id());
            ASSERT_NE(actor, nullptr);
            ASSERT_NE(actor->auras(), nullptr);
            const auto* twinkle = dynamic_cast<const vessik::Interface::resident_aura_t*>(
                actor->auras()->slot(4).get());
            ASSERT_NE(twinkle, nullptr);
            EXPECT_NE(twinkle->effect(), nullptr);
        }
        // The sample's first difficulty (the script's "Difficulty" unset)
        // reveals every trap: the pits stand unfaded as they are.
        {
            vessik::Interface::actor_registry_t& actors = system->ui().implement().actors();
            for (const auto& [cell, object] : system->lowers) {
                if (object->base_record().id() != 0x01000003) continue;
                const auto actor = actors.find_actor(object->id());
                ASSERT_NE(actor, nullptr);
                if (actor->fade_factor() != nullptr) {
                    EXPECT_EQ(*actor->fade_factor(), 1.0) << std::hex << object->id();
                }
            }
        }
        // The party's figures are drawn at their projected places: the camera
        // looks at the hero and the companions stand next to it, so all three
        // are in view, and the same frame with every figure faded out differs
        // around each one's feet. (Figures farther off may lie behind walls
        // or in rooms not yet seen.)
        {
            vessik::Interface::actor_registry_t& actors = system->ui().implement().actors();
            const gpu::Matrix identity = gpu::MatrixIdentity();
            const gpu::Viewport& viewport = d3d_app->viewport;
            std::vector<std::pair<std::uint32_t, gpu::Vector3>> feet;
            std::vector<std::shared_ptr<double>> faded;
            const auto take = [&](std::uint32_t id) {
                const auto actor = actors.find_actor(id);
                if (!actor || actor->figure() == nullptr) return;
                const gpu::Vector3 at_screen =
                    gpu::Vec3Project(actor->figure()->raw->place_position, viewport,
                                     d3d_app->projection, d3d_app->view, identity);
                feet.emplace_back(id, at_screen);
                faded.push_back(actor->figure()->raw->push_factor(0.0));
            };
            std::vector<std::uint32_t> party;
            if (const auto hero = vessik::battle::active_player(*system))
                party.push_back(hero->id());
            for (const std::int32_t id : {0x01000002, 0x01000101})
                if (const auto companion = vessik::battle::find_companion(*system, id, true))
                    party.push_back(companion->id());
            ASSERT_EQ(party.size(), 3u);
            for (const std::uint32_t id : party) take(id);
            // Every other figure is faded out as well.
            for (const auto& [id, object] : system->units)
                if (std::find(party.begin(), party.end(), id) == party.end())
                    if (const auto actor = actors.find_actor(id); actor && actor->figure())
                        faded.push_back(actor->figure()->raw->push_factor(0.0));
            for (const auto& [cell, object] : system->lowers)
                if (const auto actor = actors.find_actor(object->id()); actor && actor->figure())
                    faded.push_back(actor->figure()->raw->push_factor(0.0));
            const app::captured_picture_t bare = FrameAt(at);
            SavePicture(bare, "sample_dungeon_without_figures.png");
            const auto on_screen = [&](const gpu::Vector3& p) {
                return p.z > 0 && p.z < 1 && p.x >= 40 && p.y >= 80 &&
                       p.x < static_cast<float>(viewport.width) - 40 &&
                       p.y < static_cast<float>(viewport.height) - 10;
            };
            std::size_t seen = 0;
            for (const auto& [id, at_screen] : feet) {
                if (!on_screen(at_screen)) continue;
                ++seen;
                EXPECT_GT(
                    solvenk::testing::ChangedPixels(picture, bare, static_cast<int>(at_screen.x),
                                                    static_cast<int>(at_screen.y) - 8, 16),
                    20u)
                    << std::hex << id << std::dec << " at " << at_screen.x << "," << at_screen.y;
            }
            EXPECT_EQ(seen, 3u) << "the party is in view";
        }
        // The hero's HP gauge is drawn just below its feet: the same frame
        // without the hero's footer differs there.
        {
            const auto hero = vessik::battle::active_player(*system);
            ASSERT_NE(hero, nullptr);
            const auto actor = system->ui().implement().actors().find_actor(hero->id());
            ASSERT_NE(actor, nullptr);
            ASSERT_NE(actor->footer(), nullptr);
            ASSERT_NE(actor->footer()->hp(), nullptr) << "the hero's footer shows its HP";
            const gpu::Vector3 base = actor->figure()->raw->base;
            const gpu::Vector3 feet =
                gpu::Vec3Project({base.x, 0.0f, base.z}, d3d_app->viewport, d3d_app->projection,
                                 d3d_app->view, gpu::MatrixIdentity());
            const app::captured_picture_t with_footer = FrameAt(at);
            actor->set_footer_text("");  // the text command drops the gauge
            const app::captured_picture_t without_footer = FrameAt(at);
            EXPECT_GT(solvenk::testing::ChangedPixels(with_footer, without_footer,
                                                      static_cast<int>(feet.x),
                                                      static_cast<int>(feet.y) + 6, 6),
                      10u)
                << "the gauge below the feet at " << feet.x << "," << feet.y;
        }
        EXPECT_EQ(LogText().find("File not found."), std::string::npos) << LogText();
        const std::int32_t cells = system->floor_holder().layout()->count();
        EXPECT_GT(system->scene_3d().impl().models.size(), std::size_t(cells) / 2)
            << "the stage's pieces are in the field";
        SavePicture(picture, "sample_dungeon.png");
        // The HUD: the hero's HP panel with MP pips beside it at the top
        // left, the TP panel at the right edge and the floor number 1 under
        // it, each panel's rim drawn at its place in the design frame.
        {
            vessik::Interface::cockpit_t& cockpit = system->ui().implement().cockpit();
            ASSERT_NE(cockpit.player_panel(), nullptr);
            ASSERT_NE(cockpit.mp_panel(), nullptr);
            ASSERT_NE(cockpit.tp_panel(), nullptr);
            ASSERT_NE(cockpit.floor_panel(), nullptr);
            EXPECT_EQ(cockpit.floor_panel()->floor(), 1);
            EXPECT_GE(cockpit.player_panel()->parts().max_hp(), 1);
            EXPECT_NE(cockpit.player_panel()->picture(), nullptr) << "the hero's face";
            const auto near = [&](double x, double y, std::uint32_t rgb) {
                const app::content_rect_t& area = app::content_rect();
                const double scale = app::screen_scale();
                const auto px = static_cast<int>(area.left + x * scale);
                const auto py = static_cast<int>(area.top + y * scale);
                const std::uint32_t p =
                    picture.pixels[std::size_t(py) * std::size_t(picture.width) + px];
                for (int shift : {0, 8, 16})
                    if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 24)
                        return false;
                return true;
            };
            // Rims: the HP panel's at (0, 10), the MP panel's at (280, 10),
            // the TP panel's left of (1280, 10), the floor's left of (1280, 50).
            EXPECT_TRUE(near(130, 10.5, 0x8fb0ff)) << "the HP panel";
            EXPECT_TRUE(near(380, 10.5, 0xb080ff)) << "the MP panel";
            EXPECT_TRUE(near(1280 - 60, 10.5, 0xffd060)) << "the TP panel";
            EXPECT_TRUE(near(1280 - 60, 50.5, 0x60e0a0)) << "the floor panel";
        }
        // The stage's pieces fill the picture: most of it is not the black
        // of an empty scene. It shows the floor's shape, not one flat colour:
        // several colours each cover a share of it, its brightness varies, and
        // walls and room edges draw long lines where neighbouring pixels
        // differ sharply (the drifting fireflies make a few hundred such).
        const auto brightness = [&](std::size_t i) {
            const std::uint32_t p = picture.pixels[i];
            return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
        };
        const std::size_t count = picture.pixels.size();
        std::size_t lit = 0, edges = 0;
        std::map<std::uint32_t, std::size_t> shades;
        double sum = 0, square_sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            lit += (picture.pixels[i] & 0xFFFFFF) != 0;
            ++shades[picture.pixels[i] & 0xF0F0F0];
            sum += brightness(i);
            square_sum += static_cast<double>(brightness(i)) * brightness(i);
            if ((i + 1) % static_cast<std::size_t>(picture.width) != 0)
                edges += std::abs(brightness(i) - brightness(i + 1)) > 48;
        }
        EXPECT_GT(lit, count / 2) << "the stage is drawn";
        std::size_t common_shades = 0;
        for (const auto& [shade, pixels] : shades) common_shades += pixels * 100 >= count;
        EXPECT_GE(common_shades, 3u) << "the floor's shape is seen";
        const double mean = sum / static_cast<double>(count);
        EXPECT_GT(std::sqrt(square_sum / static_cast<double>(count) - mean * mean), 20.0)
            << "the floor's shape is seen";
        EXPECT_GT(edges, 3000u) << "the floor's walls are seen";
        // Hidden at once, the guide leaves the list with the next frame.
        vessik::Interface::set_operation_guide(false, 0.0f, 0.0);
        EXPECT_FALSE(vessik::Interface::is_operation_guide());

        vessik::data::reset_game_data();
        EXPECT_EQ(vessik::battle::current_system(), nullptr) << "the reset releases the battle";
    });
}

// The dungeon's battle shows its corner radar: the explored part of the
// floor picture flush with the lower right corner of the frame, five design
// pixels a cell.
TEST_F(ProgramFramesTest, TheDungeonsCornerRadarShowsTheExploredFloor) {
    RunProgram([&] {
        double at = 20.0;
        for (int frame = 0; frame < 20; ++frame) RunFrameAt(at += 0.1);
        ASSERT_NE(title_process(), nullptr) << LogText();
        ASSERT_TRUE(ClickTitleButton(4)) << "the title's dungeon button";
        for (int frame = 0; frame < 30; ++frame) RunFrameAt(at += 1.0 / 30);
        const app::captured_picture_t picture = FrameAt(at);
        vessik::battle::system_t* system = vessik::battle::current_system();
        ASSERT_NE(system, nullptr) << LogText();
        ASSERT_TRUE(system->floor_ready());
        vessik::Interface::radar_t* radar = system->ui().implement().cockpit().radar_object();
        ASSERT_NE(radar, nullptr) << "the battle made its radar";
        EXPECT_EQ(radar->mode(), 2) << "variable 5 unset: the corner";
        EXPECT_EQ(radar->cell_pixels(), 5.0f);
        const vessik::ROGUE::CRogueMap& map = system->floor_holder().layout()->map();
        EXPECT_EQ(map.drawn_width,
                  5.0f * static_cast<float>(map.width) * static_cast<float>(app::screen_scale()));
        // The floor's reveal flags became the highlight word before every
        // marker was refreshed: the shown markers are on the radar.
        EXPECT_EQ(system->ui().implement().highlight, system->floor_state.words[0]);
        std::size_t shown = 0;
        for (const auto& [unit, actor] : system->ui().implement().actors().actor_map())
            if (actor && actor->marker().shown &&
                vessik::Interface::marker_style(actor->marker().type).image >= 0)
                ++shown;
        EXPECT_GT(shown, 0u) << "the hero's marker at least";
        EXPECT_GE(radar->vertices().size(), 4 * shown) << "a quad a shown marker, and the pings";
        EXPECT_EQ(radar->vertices().size() * 6, radar->indices().size() * 4);

        radar->suppressed = true;
        const app::captured_picture_t bare = FrameAt(at);
        radar->suppressed = false;
        SavePicture(picture, "sample_dungeon_radar.png");
        // The explored cells in the corner the radar covers change with it,
        // nothing beyond it.
        const int w = static_cast<int>(map.drawn_width), h = static_cast<int>(map.drawn_height);
        const int half = std::min(w, h) / 2;
        const std::size_t changed = solvenk::testing::ChangedPixels(
            picture, bare, picture.width - w / 2, picture.height - h / 2, half);
        EXPECT_GT(changed, 500u) << "the explored floor in the lower right corner";
        EXPECT_EQ(solvenk::testing::ChangedPixels(picture, bare, picture.width - w - 20,
                                                  picture.height - h - 20, 10),
                  0u)
            << "nothing beyond its corner";
        vessik::data::reset_game_data();
    });
}

// The cave's floor saved with the game data and loaded again: the global
// script's load_init rebuilds the same floor with its party and contents,
// and the label entered after it shows the battle again.
TEST_F(ProgramFramesTest, TheCavesFloorSurvivesASaveAndALoad) {
    RunProgram([&] {
        double at = 20.0;
        for (int frame = 0; frame < 20; ++frame) RunFrameAt(at += 0.1);
        ASSERT_NE(title_process(), nullptr) << LogText();
        ASSERT_TRUE(ClickTitleButton(4)) << "the title's dungeon button";
        for (int frame = 0; frame < 30; ++frame) RunFrameAt(at += 1.0 / 30);
        vessik::battle::system_t* system = vessik::battle::current_system();
        ASSERT_NE(system, nullptr) << LogText();
        ASSERT_TRUE(system->floor_ready());
        const std::vector<std::uint8_t> block = system->floor_holder().layout()->saved_block();
        const std::size_t units = system->units.size();
        const std::size_t lowers = system->lowers.size();
        const auto hero = vessik::battle::active_player(*system);
        ASSERT_NE(hero, nullptr);
        const auto hero_area = hero->area();

        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(vessik::data::data_save_writer(bytes));
        ASSERT_TRUE(vessik::data::data_save_reader(bytes.data(), bytes.data() + bytes.size()));
        EXPECT_EQ(vessik::battle::current_system(), nullptr) << "the load releases the battle";
        GetScriptHost()->CallGlobalFunction("load_init", nullptr, 0, nullptr);
        EXPECT_TRUE(Logged("_global: battle restored true")) << LogText();
        system = vessik::battle::current_system();
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->floor_desc.serial, 1);
        EXPECT_EQ(system->floor_holder().layout()->saved_block(), block) << "the same floor";
        EXPECT_EQ(system->units.size(), units);
        EXPECT_EQ(system->lowers.size(), lowers);
        const auto restored_hero = vessik::battle::active_player(*system);
        ASSERT_NE(restored_hero, nullptr);
        EXPECT_EQ(restored_hero->area(), hero_area);
        vessik::data::reset_game_data();
    });
}

// The sample scene saved while its choice is shown: a quick load brings it
// back and it plays on, and so does a load that its own script asks for in
// the step after the choice (the load waits for the end of the frame, as it
// replaces the Lua state the step runs in). No script error is logged.
TEST_F(ProgramFramesTest, TheSampleSceneSavedAtItsChoiceIsLoadedAndPlaysOn) {
    reset_read_flags_for_testing();
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        const auto choice_shown = [] { return !CMenu::List().empty(); };
        const auto waits_on_page_two = [] {
            return replay_state().page_counter == 2 && scenario_frame_state().click_wait;
        };
        // A key pressed and released over two frames, as the choice reads it.
        const auto press = [&](std::uint16_t make_code, std::uint16_t key) {
            RawKey(make_code, key, /*released=*/false);
            RunFrameAt(at += 1.0 / 30);
            RawKey(make_code, key, /*released=*/true);
        };
        ASSERT_TRUE(PlayUntil(at, choice_shown, 10)) << LogText();
        win::SendMessage(app::main_window(), win::kWmCommand, 41001, 0);
        ASSERT_TRUE(IsSaveFileValid(SaveSlotPath(0, L".dat").c_str())) << LogText();
        {
            SCOPED_TRACE("a quick load brings back the page before the choice");
            win::SendMessage(app::main_window(), win::kWmCommand, 41000, 0);
            ASSERT_EQ(vessik::toplevel_menu_stack().size(), 1u) << "a quick load asks first";
            RunFrameAt(at += 1.0 / 30);
            RunFrameAt(at += 1.0 / 30);
            press(0x15, 'Y');
            ASSERT_TRUE(PlayUntil(
                at, [] { return vessik::toplevel_menu_stack().empty(); }, 0));
            ASSERT_TRUE(PlayUntil(at, waits_on_page_two, 0)) << LogText();
            ASSERT_TRUE(PlayUntil(at, choice_shown, 10)) << LogText();
        }
        {
            SCOPED_TRACE("the step after the choice loads the slot from the script");
            CLuaScript* host = GetScriptHost();
            ASSERT_NE(host, nullptr);
            const std::string patch =
                "trial_steps.scene[4] = function() print('trial: loading') _LoadGameData(0) end";
            ASSERT_TRUE(host->LoadScriptBuffer("patch", patch.data(), patch.size())) << LogText();
            press(0x03, '2');
            ASSERT_TRUE(PlayUntil(
                at, [] { return Logged("trial: loading"); }, 0))
                << LogText();
            ASSERT_TRUE(PlayUntil(at, waits_on_page_two, 0)) << LogText();
            EXPECT_TRUE(CMenu::List().empty()) << "the load left the choice";
        }
        // The loaded scene plays on: its choice, the way taken and the page
        // after it.
        ASSERT_TRUE(PlayUntil(at, choice_shown, 10)) << LogText();
        press(0x02, '1');
        ASSERT_TRUE(PlayUntil(
            at, [] { return Logged("trial: voice Fa00003 "); }, 0))
            << LogText();
        const std::string log = LogText();
        EXPECT_NE(log.find("trial: branch forest"), std::string::npos) << log;
        EXPECT_EQ(log.find("trial: branch town"), std::string::npos) << log;
        EXPECT_EQ(log.find(kLuaScriptSource), std::string::npos) << "no script error:\n" << log;
    });
    reset_read_flags_for_testing();
}

// The main window's quick save and quick load reach the save slots, and the
// start-up puts a consumed interrupt save back.
TEST_F(ProgramFramesTest, TheRunningProgramSavesAndLoadsSlotZeroByItsMenuCommands) {
    save_data_t interrupted;
    interrupted.header.marker = -1;
    interrupted.header.caption = "break";
    ASSERT_TRUE(WriteSaveFile(SaveFilePath(kInterruptBackupFile).c_str(), interrupted, true));
    RunProgram([&] {
        EXPECT_TRUE(IsSaveFileValid(SaveSlotPath(kInterruptSlot, L".dat").c_str()))
            << "the start-up moved the backup back";
        for (double at = 10.0; at < 10.2; at += 1.0 / 30) RunFrameAt(at);
        // The sample's save point on page 2, as its script will set it.
        SetScriptVar("Page", 2);
        // The way the scene took, in the game data that the save carries.
        vessik::data::DAT_SetSigned(20, 10);
        ASSERT_EQ(SaveGame("page two", "departure", false, true, false), 0) << LogText();
        main_save_data().header.script = "trial";
        win::SendMessage(app::main_window(), win::kWmCommand, 41001, 0);
        EXPECT_TRUE(IsSaveFileValid(SaveSlotPath(0, L".dat").c_str())) << LogText();
        EXPECT_EQ(slot_table()[0].in_use, 1);
        EXPECT_EQ(slot_table()[0].header.caption, "page two");
        // The calm frames before took the snapshot the thumbnail is made of.
        EXPECT_TRUE(save_snapshot().taken);
        thumbnail_t thumbnail;
        EXPECT_EQ(ReadSlotThumbnail(0, thumbnail), 0) << "the record names slot 0";

        SetScriptVar("Page", 3);
        vessik::data::DAT_SetSigned(20, 30);
        win::SendMessage(app::main_window(), win::kWmCommand, 41000, 0);
        // The quick load asks first.
        auto question =
            std::dynamic_pointer_cast<vessik::messagebox_t>(vessik::toplevel_menu_stack().front());
        ASSERT_NE(question, nullptr);
        question->finish(/*yes=*/6);
        question.reset();
        EXPECT_EQ(GetScriptVar("Page"), 2) << LogText();
        RunFrameAt(10.3);
        // The restart's first step prints the way the game data kept.
        for (double at = 10.3; at < 12.0 && !Logged("trial: the way kept "); at += 1.0 / 30)
            RunFrameAt(at);
        const std::string log = LogText();
        EXPECT_NE(log.find("trial: departure"), std::string::npos) << "entered at the saved label";
        EXPECT_NE(log.find("trial: the way kept 10"), std::string::npos) << "the saved way";
        EXPECT_NE(log.find("_global: load_init"), std::string::npos);
    });
}

// The system menu and the save menu over the running program: the shell's
// system-menu toggle opens the menu, its "セーブ" row the save menu above it.
TEST_F(ProgramFramesTest, TheSystemMenuOpensTheSaveMenuOverTheScene) {
    RunProgram([&] {
        double at = 30.0;
        ASSERT_TRUE(OpenSystemMenuOverScene(at)) << LogText();
        EXPECT_FALSE(app::title_menus().menu_stack().empty);
        EXPECT_NE(FindProcess("SystemMenu"), 0u) << "the host freezes the scene";
        app::captured_picture_t picture;
        picture = FramesAt(at, 3, 0.05);
        SavePicture(picture, "system_menu.png");
        EXPECT_GT(CountNotBlack(picture), 0u) << "the menu's rows are drawn";

        auto system = vessik::toplevel_menu_stack().front();
        const menu2::GridT save_row{0, 0};
        system->widget().on_select(system->widget(), /*decide=*/true, &save_row, false);
        ASSERT_EQ(vessik::toplevel_menu_stack().size(), 2u);
        auto save = std::dynamic_pointer_cast<vessik::save_load_menu_t>(
            vessik::toplevel_menu_stack().front());
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->page_count(), 10);
        EXPECT_TRUE(app::title_menus().menu_stack().save_load_menu_open);
        EXPECT_FALSE(app::title_menus().menu_stack().can_open_system_menu);
        const app::captured_picture_t behind = picture;
        picture = FramesAt(at, 3, 0.05);
        SavePicture(picture, "save_menu.png");
        EXPECT_GT(CountNotBlack(picture), 0u);
        {
            SCOPED_TRACE("the page's translucent frame is blended once over the menu behind");
            // Beside the texts and pictures of a cell only the frame's
            // background lies over what the system menu showed there. Along
            // one line that background is the same colour, so a change of
            // the picture behind shows through at the background's own
            // transparency: 1 - 0xE8 / 255, about 0.09 (blended twice it
            // would be about 0.008).
            menu2::CMenu2* page = save->page_widget(0);
            ASSERT_NE(page, nullptr);
            const auto channel = [](const app::captured_picture_t& p, int x, int y, int c) {
                return static_cast<int>(
                    p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] >> (8 * c) &
                    0xFF);
            };
            // The system menu itself is not kept in the picture behind.
            menu2::CMenu2& under = system->widget();
            const auto covered = [&](int x, int y) {
                return x >= under.x() - 24 && x < under.x() + under.width() + 24 &&
                       y >= under.y() - 24 && y < under.y() + under.height() + 24;
            };
            std::vector<double> shares;
            for (int row = 1; row < vessik::save_load_menu_t::kRows; ++row) {
                for (int column = 0; column < vessik::save_load_menu_t::kColumns; ++column) {
                    const menu2::rect_f cell = page->CellRect({column, row});
                    const int left = int(cell.left + (cell.right - cell.left) * 0.75f);
                    const int top = int(cell.top + (cell.bottom - cell.top) * 0.6f);
                    for (int y = top; y < int(cell.bottom) - 6; ++y)
                        for (int x = left; x + 8 < int(cell.right) - 6; ++x)
                            for (int c = 0; c < 3 && !covered(x, y) && !covered(x + 8, y); ++c) {
                                const int under =
                                    channel(behind, x + 8, y, c) - channel(behind, x, y, c);
                                if (std::abs(under) < 24) continue;
                                shares.push_back(double(channel(picture, x + 8, y, c) -
                                                        channel(picture, x, y, c)) /
                                                 under);
                            }
                }
            }
            ASSERT_GT(shares.size(), 20u) << "the scene changes behind the cells";
            std::nth_element(shares.begin(), shares.begin() + std::ptrdiff_t(shares.size() / 2),
                             shares.end());
            const double share = shares[shares.size() / 2];
            EXPECT_GT(share, 0.05);
            EXPECT_LT(share, 0.14);
        }
        system.reset();
        save.reset();

        // The toggle closes every menu of the player, says it did, and the
        // scene runs again.
        EXPECT_TRUE(app::title_menus().toggle_system_menu());
        EXPECT_TRUE(app::title_menus().menu_stack().empty);
        EXPECT_EQ(FindProcess("SystemMenu"), 0u);
        RunFrameAt(at += 0.05);

        // A quick save over the scene, then the load menu shows its thumbnail.
        ASSERT_EQ(SaveGame("menu page", "departure", false, true, false), 0) << LogText();
        main_save_data().header.script = "trial";
        for (int i = 0; i < 3; ++i) RunFrameAt(at += 0.05);
        win::SendMessage(app::main_window(), win::kWmCommand, 41001, 0);
        thumbnail_t thumbnail;
        ASSERT_EQ(ReadSlotThumbnail(0, thumbnail), 0) << LogText();
        // The main window's grouped load items show the save when they open.
        win::Menu& load_items = *app::main_menu()->items[0].submenu->items[0].submenu;
        win::SendMessage(app::main_window(), win::kWmInitMenuPopup,
                         reinterpret_cast<win::WParam>(&load_items), 0);
        EXPECT_EQ(load_items.items[0].text, "ロード項目 &1");
        EXPECT_NE(load_items.items[0].submenu->Find(40200)->text.find("menu page"),
                  std::string::npos);
        EXPECT_TRUE(load_items.items[0].submenu->Find(40200)->is_default);
        gpu::DecodedImage saved;
        ASSERT_TRUE(gpu::Succeeded(gpu::DecodeImage(
            thumbnail.bitmap.data(), static_cast<std::uint32_t>(thumbnail.bitmap.size()), &saved)));
        ASSERT_TRUE(app::title_menus().toggle_system_menu());
        system = vessik::toplevel_menu_stack().front();
        const menu2::GridT load_row{0, 1};
        system->widget().on_select(system->widget(), /*decide=*/true, &load_row, false);
        auto load = std::dynamic_pointer_cast<vessik::save_load_menu_t>(
            vessik::toplevel_menu_stack().front());
        ASSERT_NE(load, nullptr);
        EXPECT_FALSE(load->is_save());
        EXPECT_TRUE(load->has_label_pictures());
        EXPECT_GT(load->delete_area().right, load->delete_area().left) << "the bin is shown";
        ASSERT_EQ(load->current_page(), 0);
        ASSERT_NE(load->row(0)->thumbnail, nullptr);
        EXPECT_EQ(load->row(1)->thumbnail, nullptr) << "an empty slot shows thumbnail_empty";
        picture = FramesAt(at, 3, 0.05);
        SavePicture(picture, "load_menu.png");
        // The middle of slot 0's thumbnail on the screen has the saved
        // picture's colours; slot 1's shows the dark empty card.
        const auto mean = [](const std::vector<std::uint32_t>& pixels, int width, int left, int top,
                             int right, int bottom) {
            std::array<double, 3> sum{};
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[std::size_t(c)] +=
                            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] >>
                                (16 - 8 * c) &
                            0xFF;
            const double count = double(right - left) * double(bottom - top);
            for (double& value : sum) value /= count;
            return sum;
        };
        const std::vector<std::uint32_t> saved_pixels = saved.Argb(0, 0);
        const int sw = int(saved.info.width), sh = int(saved.info.height);
        const std::array<double, 3> expected =
            mean(saved_pixels, sw, sw / 4, sh / 4, sw * 3 / 4, sh * 3 / 4);
        auto thumbnail_middle = [&](const menu2::GridT& cell) {
            const menu2::rect_f rect = load->page_widget(0)->CellRect(cell);
            const float height = (rect.bottom - rect.top) * 0.85f;
            const float margin = (rect.bottom - rect.top - height) / 2;
            const float width = height * 16 / 9;
            const int left = int(rect.left + margin), top = int(rect.top + margin);
            return mean(picture.pixels, picture.width, left + int(width / 4), top + int(height / 4),
                        left + int(width * 3 / 4), top + int(height * 3 / 4));
        };
        const std::array<double, 3> shown = thumbnail_middle({0, 0});
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], expected[c], 12.0) << c;
        const std::array<double, 3> empty = thumbnail_middle({0, 1});
        EXPECT_LT(empty[0] + empty[1] + empty[2], 3 * 0x40);

        // Slot 0's row dragged onto the bin asks before deleting it.
        const menu2::rect_f row = load->page_widget(0)->CellRect({0, 0});
        vessik::save_load_menu_t::pointer_t pointer;
        pointer.down = true;
        pointer.x = row.left + 40;
        pointer.y = row.top + 40;
        pointer.pressed_on_cell = true;
        load->drag_step(pointer);
        pointer.x += 30;
        load->drag_step(pointer);
        ASSERT_TRUE(load->dragging());
        const menu2::rect_f bin = load->delete_area();
        pointer.x = (bin.left + bin.right) / 2;
        pointer.y = (bin.top + bin.bottom) / 2;
        load->drag_step(pointer);
        pointer.down = false;
        load->drag_step(pointer);
        auto question =
            std::dynamic_pointer_cast<vessik::messagebox_t>(vessik::toplevel_menu_stack().front());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->widget().RowAt(0).text, "001『menu page』を");
        EXPECT_EQ(load->awaiting_save(), 0);
        picture = FramesAt(at, 3, 0.05);
        SavePicture(picture, "delete_question.png");
        EXPECT_EQ(question->widget().first_visible(), (menu2::GridT{0, 0}))
            << "the box starts on its last button with every row in sight";
        // The question's first line is drawn in its colour.
        const menu2::rect_f line = question->widget().CellRect({0, 0});
        std::size_t lit = 0;
        for (int y = int(line.top); y < int(line.bottom); ++y)
            for (int x = int(line.left); x < int(line.right); ++x) {
                const std::uint32_t p = picture.pixels[std::size_t(y) * picture.width + x];
                lit += (p >> 16 & 0xFF) > 0x60 && (p >> 8 & 0xFF) > 0xD0 && (p & 0xFF) > 0xD0;
            }
        EXPECT_GT(lit, 50u);
        question->finish(/*no=*/7);
        EXPECT_TRUE(IsSaveFileValid(SaveSlotPath(0, L".dat").c_str()));
        question.reset();
        load.reset();
        system.reset();
    });
}

// The scenario's own script functions in the running program: a text asked
// for through the main window's dialog (answered at once without a display),
// the argument and text helpers, and the menu of "_Message".
TEST_F(ProgramFramesTest, TheRunningProgramAsksForATextAndShowsAMessageMenuFromLua) {
    RunProgram([&] {
        double at = 20.0;
        for (int i = 0; i < 3; ++i) RunFrameAt(at += 0.02);
        // The host as the start-up prepared it, with the scenario's functions.
        CLuaScript* host = GetScriptHost();
        ASSERT_NE(host, nullptr);
        const std::string asked =
            "_input_text('Name?', 'Taro')\n"
            "second = _argv(2, 'a', 'b') plain = _remove_no_print_char('@Hi[b]', true)\n"
            "_Message('one/two', false, 0.25)\n";
        ASSERT_TRUE(host->LoadScriptBuffer("asked", asked.data(), asked.size())) << LogText();
        DispatchPending();
        const std::string taken = "done, text = _inputed_text() again = _inputed_text()\n";
        ASSERT_TRUE(host->LoadScriptBuffer("taken", taken.data(), taken.size())) << LogText();
        lua_State* L = host->state();
        for (const auto& [name, value] :
             {std::pair{"done", "1"}, std::pair{"text", "Taro"}, std::pair{"again", "-2"},
              std::pair{"second", "b"}, std::pair{"plain", "Hi"}}) {
            lua_getglobal(L, name);
            EXPECT_STREQ(lua_tostring(L, -1), value) << name;
            lua_pop(L, 1);
        }

        CMenu* menu = CMenu::Active();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->items().size(), 2u);
        EXPECT_EQ(menu->items()[1].text, "two");
        RunFrameAt(at += 0.05);
        EXPECT_EQ(menu->Notify(CMenu::kEventCancel, 0), 1);
        EXPECT_TRUE(CMenu::List().empty());
    });
}

// The sample played twice in one user folder with read text in its own
// colour: the second run draws the page the first one read in that colour,
// holding Ctrl skips it and stops at the page the first run left unread,
// and Shift+Print Screen writes the scenario's state to the log.
TEST_F(ProgramFramesTest, ASecondRunShowsReadTextAndCtrlSkipsToTheUnreadPage) {
    reset_read_flags_for_testing();
    double at = 20.0;
    const auto play_until = [&](const std::function<bool()>& done, int click_every) {
        return PlayUntil(at, done, click_every);
    };
    const auto page_shown = [] {
        return scenario_frame_state().click_wait && IsTypingQueueDrawn();
    };
    // Text pixels of the message window in the colour (RGB, within 24).
    const auto text_pixels = [](const app::captured_picture_t& picture, std::uint32_t colour) {
        const double scale = app::screen_scale();
        std::size_t found = 0;
        for (int y = int(590 * scale); y < int(680 * scale); ++y)
            for (int x = int(140 * scale); x < int(1150 * scale); ++x) {
                const std::uint32_t p = picture.pixels[std::size_t(y) * picture.width + x];
                bool near = true;
                for (int shift : {0, 8, 16})
                    near =
                        near && std::abs(int(p >> shift & 255) - int(colour >> shift & 255)) <= 24;
                found += near ? 1 : 0;
            }
        return found;
    };
    constexpr std::uint32_t kReadColour = 0xFF00C0FFu;

    RunProgram([&] {
        SCOPED_TRACE("the first run reads the first page and leaves on the second");
        settings_values().MsgAlreadyColor = 1;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        ASSERT_TRUE(play_until(page_shown, 0)) << LogText();
        EXPECT_TRUE(read_flags_state().last_page_new);
        const app::captured_picture_t page = FrameAt(at += 1.0 / 30);
        EXPECT_GT(text_pixels(page, 0xFFFFFFFFu), 200u) << "unread text is white";
        EXPECT_LT(text_pixels(page, kReadColour), 20u);
        ASSERT_TRUE(play_until([] { return read_flags_state().last_page == 2; }, 10));
        EXPECT_TRUE(fs::exists(win::ToHostPath(ReadFlagsPath())));
    });

    // The player starts the program again in the same user folder.
    TearDown();
    reset_read_flags_for_testing();
    fs::remove(program_folder_ / "content.pak");
    SetUp();
    RunProgram([&] {
        SCOPED_TRACE("the second run");
        settings_values().MsgAlreadyColor = 1;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        ASSERT_TRUE(play_until(page_shown, 0)) << LogText();
        EXPECT_FALSE(read_flags_state().last_page_new);
        const app::captured_picture_t read = FrameAt(at += 1.0 / 30);
        SavePicture(read, "read_text.png");
        EXPECT_GT(text_pixels(read, kReadColour), 200u) << "read text takes the read colour";

        RawKey(/*make_code=*/0x1D, win::kVkControl, /*released=*/false);
        ASSERT_TRUE(play_until([] { return read_flags_state().last_page == 2; }, 0))
            << "Ctrl skips the read page";
        // Held on, Ctrl does not skip the page that was never read.
        app::captured_picture_t unread;
        unread = FramesAt(at, 60, 1.0 / 30);
        SavePicture(unread, "unread_page_after_skip.png");
        EXPECT_TRUE(scenario_frame_state().click_wait);
        EXPECT_FALSE(scenario_frame_state().skipping);
        EXPECT_EQ(read_flags_state().last_page, 2);
        EXPECT_GT(text_pixels(unread, 0xFFFFFFFFu), 200u);
        EXPECT_LT(text_pixels(unread, kReadColour), 20u);
        RawKey(/*make_code=*/0x1D, win::kVkControl, /*released=*/true);

        win::PostMessage(app::main_window(), win::kWmKeyDown, win::kVkShift, 0);
        win::PostMessage(app::main_window(), win::kWmKeyUp, win::kVkSnapshot, 0);
        win::PostMessage(app::main_window(), win::kWmKeyUp, win::kVkShift, 0);
        DispatchPending();
        const std::string log = LogText();
        for (const char* line : {"Flags      : LoadEnable", "\r\nScreenInfo\r\n", "\r\n msg   : "})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    });
    reset_read_flags_for_testing();
}

// In diagnostic mode the access word typed into the game window opens the
// variable viewer over the sample scene, listing the sample's declared
// globals, and the frames keep their values up to date.
TEST_F(ProgramFramesTest, TheAccessWordOpensTheVariableViewerInDiagnosticMode) {
    solvenk::testing::ScopedEnvironment environment;
    environment.Set("SOLVENK_DIAGNOSTIC", "1");
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        EXPECT_EQ(VariableViewer(), nullptr);
        for (const char c : std::string("LumorPad"))
            win::PostMessage(app::main_window(), win::kWmChar, static_cast<win::WParam>(c), 0);
        DispatchPending();
        RunFrameAt(at += 1.0 / 30);
        const win::Hwnd viewer = VariableViewer();
        ASSERT_NE(viewer, nullptr) << LogText();
        EXPECT_TRUE(app::main_window_state().typed.empty());
        const auto rows = [&] {
            return win::RecordOf(win::GetDlgItem(viewer, kVariableViewerList)).rows;
        };
        ASSERT_EQ(rows().size(), 3u);
        EXPECT_EQ(rows()[0][1], L"Result");
        EXPECT_EQ(rows()[2][1], L"MusicNo");

        // Back in the game window, the scene plays its music and the viewer
        // shows the number.
        win::SetActiveWindow(app::main_window());
        for (int frame = 0; frame < 300 && !scenario_frame_state().click_wait; ++frame)
            RunFrameAt(at += 1.0 / 30);
        RunFrameAt(at += 1.0 / 30);
        EXPECT_EQ(rows()[2][2], std::to_wstring(GetScriptVar("MusicNo")));
        EXPECT_EQ(rows()[2][2], L"1");
        win::SendMessage(viewer, win::kWmClose, 0, 0);
        EXPECT_EQ(VariableViewer(), nullptr);
    });
}

}  // namespace
