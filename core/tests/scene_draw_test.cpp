// Drawing a scene: clears, the process below, the 3D layer's draw-tree layers,
// liveness; the debug overlay; the script request queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug_overlay.h"
#include "core/pre_shared.h"
#include "core/script_requests.h"
#include "scene_fakes.h"

namespace vessik::testing {
namespace {

// Tests that log calls in the order they happen and compare the whole log. Small process and node
// doubles append to vectors owned by the test body, so one list shows what a scene drew, in which
// order and in what state. The overlay and script-queue fixtures go further and install themselves
// as the sound player, script host or scenario player that the core calls back. Processes built on
// the stack join the shared process list, the last one built being the top, so these tests clear
// that list before they end.
class drawn_process_t : public CProcess {
public:
    drawn_process_t(const char* name, std::vector<std::string>& log, CProcess** watched = nullptr)
        : CProcess(name), log_(log), watched_(watched) {}
    int Draw() override {
        std::string entry = Name();
        if (watched_ != nullptr && *watched_ != nullptr)
            entry += (*watched_)->visible ? ":above-visible" : ":above-hidden";
        log_.push_back(entry);
        return 0;
    }

private:
    std::vector<std::string>& log_;
    // Points at the test's variable, not at the process, because the process above is built after
    // this one. The camp test passes &camp_body while it is still null and fills it in once the
    // camp exists; Draw() reads it at call time.
    CProcess** watched_;
};

class fake_3d_t : public core::has_3d_t {
public:
    void attach(core::core_t&) override {}
    // Runs prepare before either layer, so nodes have seen their context by the time they draw.
    // The -1 stands for the 3D content between the two layers: in a log of -5, -1, 0 the node with
    // id -5 was drawn under it and the node with id 0 over it.
    void draw(const layer_function_t& layer, const prepare_function_t& prepare) override {
        prepare();
        layer(LAYER_UNDER);
        log.push_back(-1);
        layer(LAYER_OVER);
    }
    std::vector<int>& log;
    explicit fake_3d_t(std::vector<int>& log) : log(log) {}
};

class id_node_t : public draw::node_t {
public:
    // Sets the id during construction, so the node already has it when a test adds it to a draw
    // tree.
    id_node_t(int id, std::vector<int>& log) : log_(log) { set_priority_id(id); }
    void draw(draw::context_t&) override { log_.push_back(priority_id()); }

private:
    std::vector<int>& log_;
};

class scene3d_t : public core::core_t {
public:
    // pre_shared::make supplies self; a test passes just the part. A null part gives a 2D scene,
    // which the filter test uses to run one node through both kinds.
    scene3d_t(const std::shared_ptr<core::core_t>& self, core::has_3d_t* part)
        : core_t(self, part) {}
};

class SceneDrawTest : public SceneTest {};

TEST_F(SceneDrawTest, ACampOverTheScenarioDrawsItFirstAndClearsOnlyDepthAndStencil) {
    std::vector<std::string> log;
    CProcess* camp_body = nullptr;
    drawn_process_t scenario("Script", log, &camp_body);
    drawn_process_t camp("Camp", log);
    // Must come before the draw: with camp_body still null the entry would be a bare "Script" and
    // would say nothing about the camp's visibility.
    camp_body = &camp;
    auto scene = pre_shared::make<core::core_t>();
    scene->draw_below = true;
    // The scene lists itself, so draw() returns true here because something on its liveness list
    // is still alive.
    scene->liveness().add(scene);

    EXPECT_TRUE(scene->draw(&camp));
    // The scenario is drawn once, while the camp's visible flag is off; the next check shows that
    // the flag is back on after the draw.
    EXPECT_EQ(log, (std::vector<std::string>{"Script:above-hidden"}));
    EXPECT_TRUE(camp.visible);
    ASSERT_FALSE(device.clears.empty());
    // The colour target is left out because it already holds the picture of the process below,
    // which a target clear would wipe.
    EXPECT_EQ(device.clears[0].flags, core::kClearZBuffer | core::kClearStencil);

    // Not the top: nothing below is drawn.
    log.clear();
    // Empties the recording so that clears[0] below belongs to the second draw.
    device.clears.clear();
    scene->draw(&scenario);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(device.clears[0].flags, core::kClearZBuffer | core::kClearStencil);
    ProcessList().clear();
}

TEST_F(SceneDrawTest, APlainSceneClearsEverythingToOpaqueBlackAndEndsWithItsLiveness) {
    CProcess body("Camp");
    auto scene = pre_shared::make<core::core_t>();
    auto token = std::make_shared<int>(1);
    scene->liveness().add(token);
    EXPECT_TRUE(scene->draw(&body));
    EXPECT_EQ(device.clears[0].flags,
              core::kClearTarget | core::kClearZBuffer | core::kClearStencil);
    EXPECT_EQ(device.clears[0].colour, 0xff000000u);
    // The list does not keep its entries alive: this was the token's one owner, so the entry
    // expires and the next draw returns false.
    token.reset();
    EXPECT_FALSE(scene->draw(&body));
    ProcessList().clear();
}

TEST_F(SceneDrawTest, ThreeDScenesDrawNegativeIdsUnderAndOthersOver) {
    std::vector<int> log;
    fake_3d_t part(log);
    CProcess body("Battle");
    auto scene = pre_shared::make<scene3d_t>(&part);
    auto under = scene->draw_tree().add(std::make_shared<id_node_t>(-5, log));
    auto over = scene->draw_tree().add(std::make_shared<id_node_t>(0, log));
    scene->liveness().add(scene);
    scene->draw(&body);
    // Zero belongs to the layer over the 3D content; the split is between negative ids and the
    // rest.
    EXPECT_EQ(log, (std::vector<int>{-5, -1, 0}));
    ProcessList().clear();
}

TEST_F(SceneDrawTest, TheBaseTransformScalesTheDesignResolutionIntoTheGameArea) {
    // The area runs from x 160 to 1760 and from y 0 to 900, so it is 1600 by 900. Against a design
    // size of 1280 by 720 that is 1600 / 1280 = 1.25 and 900 / 720 = 1.25, with the left edge of
    // 160 as the x translation in the fourth row.
    shell.area = {160, 0, 1760, 900, 1920, 900};
    const graphic::matrix_t& m = *core::scene_base_transform();
    EXPECT_FLOAT_EQ(m.m[0][0], 1.25f);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.25f);
    EXPECT_FLOAT_EQ(m.m[3][0], 160.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], 0.0f);
    shell.area = {};
    // Compares addresses, not values: the same matrix object comes back although the area is now
    // empty. After the reset below, the empty area is read afresh and gives the identity matrix.
    EXPECT_EQ(&*core::scene_base_transform(), &m) << "fixed by the first use";
    core::reset_scene_core_for_testing();
    EXPECT_EQ(core::scene_base_transform(), graphic::identity_matrix());
}

// Records the filter of the contexts it is prepared and drawn with, and
// sampler 0's filter while it is drawn.
class filter_node_t : public draw::node_t {
public:
    void prepare(draw::context_t& context) override { prepared = context.filter; }
    void draw(draw::context_t& context) override {
        drawn = context.filter;
        // Reads the installed recording device during the draw, so it catches the sampler value in
        // force at that moment and not one restored afterwards.
        core::draw_device().get_sampler_state(0, core::kSamplerMagFilter, sampler);
    }
    int prepared = 0;
    int drawn = 0;
    std::uint32_t sampler = 0;
};

TEST_F(SceneDrawTest, TheRootFilterFollowsTheGameAreaScaleNotTheFilterSetting) {
    struct row_t {
        const char* name;
        core::game_area_t area;
        int point_filter_setting;
        int expected;
    };
    // Each row pairs a scale with the opposite setting, so code that followed the setting would
    // fail both. 1280 by 720 is scale 1 and expects point filtering; 1600 by 900 is scale 1.25 and
    // expects linear.
    const row_t rows[] = {
        {"unscaled, linear setting", {0, 0, 1280, 720, 1280, 720}, 0, core::kFilterPoint},
        {"scaled, point setting", {0, 0, 1600, 900, 1600, 900}, 1, core::kFilterLinear},
    };
    for (const row_t& row : rows) {
        // Without this the second row would still see the filters decided in the first. The area
        // and the setting have to be assigned before the scene's first draw for the same reason.
        reset();  // both filters are decided on first use
        shell.area = row.area;
        shell.point_filter = row.point_filter_setting;
        std::vector<int> log;
        fake_3d_t part(log);
        CProcess body("Scene");
        core::has_3d_t* const parts[] = {nullptr, &part};  // a 2D scene, a 3D scene
        for (core::has_3d_t* three_d : parts) {
            auto scene = pre_shared::make<scene3d_t>(three_d);
            auto node = std::make_shared<filter_node_t>();
            scene->draw_tree().add(node);
            scene->draw(&body);
            EXPECT_EQ(node->prepared, row.expected) << row.name;
            EXPECT_EQ(node->drawn, row.expected) << row.name;
            EXPECT_EQ(node->sampler, static_cast<std::uint32_t>(row.expected)) << row.name;
        }
    }
    ProcessList().clear();
}

// The overlay.

class recording_renderer_t : public debugdraw::renderer_i {
public:
    // Keeps just the y of the first corner, which the line-stacking test compares with the topmost
    // text line.
    void draw_background(const debugdraw::quad_vertex_t (&quad)[4]) override {
        background_top = quad[0].y;
    }
    bool make_font() override { return true; }
    void draw_text(float, float y, const char* text) override { texts.push_back({y, text}); }
    void release_font() override {}
    float background_top = 0;
    std::vector<std::pair<float, std::string>> texts;
};

class DebugOverlayTest : public SceneTest, public debugdraw::sound_player_i {
protected:
    void play(const char* name) override { sounds.push_back(name); }

    // The base SetUp comes first because it installs the input double whose keys type() sets. The
    // overlay is reset before this fixture registers its own sound player and renderer.
    void SetUp() override {
        SceneTest::SetUp();
        debugdraw::reset_debug_overlay_for_testing();
        debugdraw::set_sound_player(this);
        debugdraw::set_renderer(&renderer);
        scene = pre_shared::make<core::core_t>();
    }
    void TearDown() override {
        // Drops the overlay's state while the renderer member and this sound player still exist.
        debugdraw::reset_debug_overlay_for_testing();
        SceneTest::TearDown();
    }
    // Feeds one character and then runs one input pass, so the overlay sees the word grow letter
    // by letter. The Applications key state is set before the first character and stays that way
    // after the call.
    void type(const std::string& text, bool apps_key = true) {
        input.keys[debugdraw::kApplicationsKey] = apps_key ? 0x80 : 0;
        for (char c : text) {
            debugdraw::type_character(c);
            scene->debug().impl->input({nullptr, nullptr, true, 0.0, nullptr, {}});
        }
    }
    bool text_shown() const { return scene->debug().impl->text->shown; }

    recording_renderer_t renderer;
    std::vector<std::string> sounds;
    std::shared_ptr<core::core_t> scene;
};

TEST_F(DebugOverlayTest, TheWordSwitchesTheOverlayOnlyWithTheApplicationsKey) {
    type("debugdraw", false);
    EXPECT_FALSE(scene->debug().impl->on);
    // Throws away the word typed without the key, so the second attempt is judged on its own
    // letters.
    debugdraw::typed_text().clear();
    type("DebugDraw");
    EXPECT_TRUE(scene->debug().impl->on);
    EXPECT_TRUE(text_shown());
    EXPECT_TRUE(scene->debug().is_enabled());
    type("debugdraw");
    EXPECT_FALSE(text_shown());
    // Switching on plays se001 and switching off plays se002. The attempt without the key left no
    // sound, and the mixed-case "DebugDraw" counted as the word.
    EXPECT_EQ(sounds, (std::vector<std::string>{"se001", "se002"}));
}

TEST_F(DebugOverlayTest, PartsAreSwitchedByTheirLetterAndVisible) {
    type("debugdraw");
    type("t_visible");
    EXPECT_TRUE(text_shown()) << "no part matches";
    // The typed text is used up even when no part matches, so the failed "t_visible" cannot spoil
    // the "tvisible" that follows.
    EXPECT_TRUE(debugdraw::typed_text().empty());
    type("tvisible");
    EXPECT_FALSE(text_shown());
    // Hiding the text part leaves the overlay itself on, which is why the same word can bring the
    // part back.
    EXPECT_TRUE(scene->debug().impl->on);
    type("tvisible");
    EXPECT_TRUE(text_shown());
    EXPECT_EQ(sounds, (std::vector<std::string>{"se001", "se002", "se001"}));
}

TEST_F(DebugOverlayTest, LinesStackUpwardsFromTheBottomInSupplierOrder) {
    type("debugdraw");
    auto first = scene->debug().raw_push([](std::string& s) { s = "a"; });
    struct two_t : debugdraw::supplier_t {
        const char* line(int i) override {
            // An empty text is skipped and takes up no row, while a null pointer ends the
            // supplier's lines. Of the indices 0 to 3, two therefore give visible lines.
            return i == 0 ? "" : i == 1 ? "b" : i == 2 ? "c" : nullptr;
        }
    };
    auto second = std::make_shared<two_t>();
    scene->debug().add_supplier(second);
    draw::context_t context;
    scene->debug().impl->text->draw(context);
    ASSERT_EQ(renderer.texts.size(), 3u);
    // Rows are 14 apart, going up: 706, then 706 - 14 = 692, then 692 - 14 = 678. The background
    // starts half a unit above the last line, at 677.5.
    EXPECT_EQ(renderer.texts[0], (std::pair<float, std::string>{706.0f, "a"}));
    EXPECT_EQ(renderer.texts[1], (std::pair<float, std::string>{692.0f, "b"}));
    EXPECT_EQ(renderer.texts[2], (std::pair<float, std::string>{678.0f, "c"}));
    EXPECT_EQ(renderer.background_top, 677.5f);
    first.reset();
    renderer.texts.clear();
    scene->debug().impl->text->draw(context);
    EXPECT_EQ(renderer.texts.size(), 2u) << "a dropped handle removes its line";
}

// The script request queue.

// A script host and scenario player that record what the queue asks.
class ScriptRequestsTest : public SceneTest,
                           public core::script_host_i,
                           public core::scenario_scripts_i {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        core::set_script_host(this);
        core::set_scenario_scripts(this);
    }
    void TearDown() override {
        // The host and player pointers refer to this fixture, so they are withdrawn before it is
        // destroyed.
        core::set_script_host(nullptr);
        core::set_scenario_scripts(nullptr);
        SceneTest::TearDown();
    }

    std::vector<std::string> call_frames() const override { return frames; }
    std::string resolve_script(const std::string& file) const override { return "script\\" + file; }
    void collect_garbage() override {}
    int call_scenario_script(const std::string& file, const std::string& label) override {
        calls.push_back(file + "|" + label);
        // The call is recorded first, so calls.size() - 1 is its own index: the first call reads
        // returns[0]. A non-empty list needs a value for each call made; an empty one makes each
        // call return 0.
        return returns.empty() ? 0 : returns[calls.size() - 1];
    }
    void update_skip_mode() override {}

    std::vector<std::string> frames;
    std::vector<std::string> calls;
    std::vector<int> returns;
};

TEST_F(ScriptRequestsTest, TheDefaultFileSkipsTestScripts) {
    struct row_t {
        std::vector<std::string> frames;
        std::optional<std::string> expected;
    };
    // The list is searched from the back for a name that is not a test script, ignoring case, so
    // "Test.lua" and "battle_test.lua" both yield to "third.lua". If no such name turns up, the
    // last entry is used even though it is a test script. An empty last entry gives no default at
    // all, whatever comes before it.
    const row_t rows[] = {
        // "\x83\x5C" is one character: the name is not "test".
        {{"third.lua", "\x83\x5Ctest.lua"}, "script\\\x83\x5Ctest.lua"},
        {{"third.lua", "Test.lua", "battle_test.lua"}, "script\\third.lua"},
        {{"test.lua", "battle_test.lua"}, "script\\battle_test.lua"},
        {{"", "test.lua", "battle_test.lua"}, "script\\battle_test.lua"},
        {{"a.lua", ""}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const row_t& row : rows) {
        EXPECT_EQ(core::default_script_file(row.frames), row.expected) << row.frames.size();
    }
}

TEST_F(ScriptRequestsTest, ANonReturningScriptKeepsTheRestQueued) {
    CProcess body("Battle");
    std::vector<std::string> log;
    core::script_requests_t queue;
    queue.push(
        {"one.lua", "L1", [&] { log.push_back("before1"); }, [&] { log.push_back("after1"); }});
    queue.push({"two.lua", std::nullopt, {}, [&] { log.push_back("after2"); }});
    // The first script reports 1, meaning it did not return, and the second reports 0. The first
    // step therefore stops after one.lua with its after callback still pending and two.lua
    // waiting.
    returns = {1, 0};
    core::liveness_list_t liveness;
    advance_info_t info;
    info.advancing = true;
    EXPECT_TRUE(queue.on_step(&body, info, liveness));
    EXPECT_EQ(queue.waiting(), 1u);
    EXPECT_TRUE(queue.stopped());
    EXPECT_TRUE(queue.busy());
    EXPECT_EQ(liveness.entries.size(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"before1"}));
    EXPECT_FALSE(queue.on_step(&body, info, liveness));
    // The second step runs the pending after1 and then calls two.lua, whose missing label arrives
    // as an empty text. The log holds no after2 at this point.
    EXPECT_EQ(log, (std::vector<std::string>{"before1", "after1"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"script\\one.lua|L1", "script\\two.lua|"}));
    // Drawn as the top with nothing waiting: the token goes.
    queue.on_draw(&body, liveness);
    EXPECT_FALSE(queue.busy());
    ProcessList().clear();
}

TEST_F(ScriptRequestsTest, ARequestWithoutFileOrLabelAndNoDefaultCallsWithEmptyTexts) {
    CProcess body("Battle");
    core::script_requests_t queue;
    queue.push({});
    EXPECT_FALSE(queue.run_requests());
    // The file part is empty and not "script\\": with no default to fall back on, the name is
    // passed on without going through resolve_script().
    EXPECT_EQ(calls, (std::vector<std::string>{"|"}));
    ProcessList().clear();
}

}  // namespace
}  // namespace vessik::testing
