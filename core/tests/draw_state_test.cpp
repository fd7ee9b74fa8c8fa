// Draw state, filter choice, device guards, keep-alive holders and sorted
// node lists.
#include "core/draw_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/keep_alive.h"
#include "core/pre_shared.h"
#include "core/sorted_node_list.h"
#include "core/tests/scene_fakes.h"

namespace vessik::testing {
namespace {

using graphic::matrix_t;

// Checks drawing helpers that change shared state and must put it back, and holders that decide
// how long objects live. The guards are built and destroyed in small blocks, and the fixture's
// fake device shows what they wrote. Holders are made in a core and advanced by hand, with weak
// pointers telling when they let go. The list tests record the order of calls, since the sorting
// happens on the walk and not on insertion.
TEST(ChooseFilterTest, PointFilteringStaysOnlyForPixelAlignedTransforms) {
    struct row_t {
        const char* name;
        int forced;
        int default_filter;
        matrix_t matrix;
        int chosen;
    };
    const float quarter = static_cast<float>(std::numbers::pi / 2);
    // Only the unforced translation keeps point filtering, value 1. A quarter turn, a mirror and a
    // zero scale all switch to 2, and a forced value wins even over a scale of 2.
    const row_t rows[] = {
        {"translation", 0, 1, matrix_t::translation(10, 20, 0), 1},
        {"90 degrees", 0, 1, matrix_t::rotation_z(quarter), 2},
        {"scale 2", 0, 1, matrix_t::scaling(2, 2, 1), 2},
        {"mirrored", 0, 1, matrix_t::scaling(-1, 1, 1), 2},
        {"linear default", 0, 2, matrix_t::translation(1, 0, 0), 2},
        {"forced point", 1, 2, matrix_t::scaling(2, 2, 1), 1},
        {"zero scale", 0, 1, matrix_t::scaling(0, 1, 1), 2},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a transform pointer of its own, because choose_filter takes it by
        // reference and may replace it.
        std::shared_ptr<const matrix_t> transform = std::make_shared<const matrix_t>(row.matrix);
        const filter_choice_t choice = choose_filter(row.forced, row.default_filter, transform);
        EXPECT_EQ(choice.chosen, row.chosen);
        EXPECT_EQ(choice.default_filter, row.default_filter);
    }
}

TEST(ChooseFilterTest, AnIdentityCopyIsReplacedByTheSharedIdentity) {
    std::shared_ptr<const matrix_t> transform =
        std::make_shared<const matrix_t>(matrix_t::identity());
    EXPECT_EQ(choose_filter(0, 1, transform).chosen, 1);
    // This compares pointers: the caller's own identity matrix has been swapped for the shared
    // one. The call after it starts from that shared pointer.
    EXPECT_EQ(transform, graphic::identity_matrix());
    EXPECT_EQ(choose_filter(0, 1, transform).chosen, 1);
}

using DeviceGuardTest = SceneTest;

TEST_F(DeviceGuardTest, FilterGuardSwitchesOnlyWhenTheChoiceDiffersAndRestores) {
    device.samplers[{0, core::kSamplerMagFilter}] = 1;
    // The two filters start with different values, so a guard that saved only one of them would
    // restore the wrong number.
    device.samplers[{0, core::kSamplerMinFilter}] = 3;
    { filter_guard same({1, 1}); }
    // The guard compares its two arguments, not the device: 1 and 1 match, so nothing is written
    // although the min filter is 3.
    EXPECT_EQ(device.sampler_writes, 0);
    {
        filter_guard linear({1, 2});
        EXPECT_EQ((device.samplers[{0, core::kSamplerMagFilter}]), 2u);
        EXPECT_EQ((device.samplers[{0, core::kSamplerMinFilter}]), 2u);
    }
    EXPECT_EQ((device.samplers[{0, core::kSamplerMagFilter}]), 1u);
    EXPECT_EQ((device.samplers[{0, core::kSamplerMinFilter}]), 3u);

    device.readable = false;
    const int writes = device.sampler_writes;
    { sampler_state_guard unreadable(2); }
    // The two writes set both filters on entry. Nothing was saved, so leaving the block adds no
    // more.
    EXPECT_EQ(device.sampler_writes, writes + 2) << "restores only what it could read";
}

TEST_F(DeviceGuardTest, BlendGuardAppliesADifferentPresetAndRestores) {
    { blend_guard keep(3, -1); }
    { blend_guard same(3, 3); }
    // Neither a second value of -1 nor one equal to the first touches the device.
    EXPECT_TRUE(device.presets.empty());
    { blend_guard other(3, 5); }
    EXPECT_EQ(device.presets, (std::vector<int>{5, -2}));
}

TEST_F(DeviceGuardTest, TheDrawStateStartsFromTheDisplaySetting) {
    shell.point_filter = 1;
    draw_state_t point;
    EXPECT_EQ(point.filter, 1);
    EXPECT_TRUE(point.pixel_aligned);
    EXPECT_EQ(point.transform, graphic::identity_matrix());
    shell.point_filter = 0;
    draw_state_t cached;
    // The first draw state built in the process fixes the filter, so the checks above need the
    // setting to be 1 when that happens.
    EXPECT_EQ(cached.filter, 1) << "read once per process";
}

using KeepAliveTest = SceneTest;

TEST_F(KeepAliveTest, UnsellCountsOnlyAdvancingFrames) {
    auto scene = pre_shared::make<core::core_t>();
    auto owned = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owned;
    auto holder = general::make_unsell(*scene, 0.5, {owned});
    // From here the holder has the only strong reference, and the weak pointer shows when it lets
    // go.
    owned.reset();
    advance_info_t paused;
    paused.dt = 1.0;
    holder->advance(paused);
    // The full second of the paused frame isn't counted. Two advancing frames of 0.25 s then use
    // up the 0.5 s.
    EXPECT_FALSE(watch.expired());
    advance_info_t frame;
    frame.advancing = true;
    frame.dt = 0.25;
    holder->advance(frame);
    EXPECT_FALSE(watch.expired());
    std::weak_ptr<general::unsell_t> holder_watch = holder;
    holder.reset();
    // The core still holds the holder after the local pointer is gone, so lock() succeeds. The
    // temporary it returns keeps the holder alive until advance has returned.
    holder_watch.lock()->advance(frame);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(holder_watch.expired()) << "it left the core";
}

TEST_F(KeepAliveTest, WatcherReleasesWhenTheWatchedObjectDies) {
    auto scene = pre_shared::make<core::core_t>();
    auto watched = std::make_shared<int>(0);
    auto owned = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owned;
    auto holder = general::make_watcher(*scene, watched, {owned});
    owned.reset();
    advance_info_t frame;
    frame.advancing = true;
    holder->advance(frame);
    EXPECT_FALSE(watch.expired());
    // The watcher doesn't keep the watched object alive, so dropping this reference ends it. The
    // release follows on the next advance.
    watched.reset();
    holder->advance(frame);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(holder->owner(), nullptr);
}

struct listener_t {
    explicit listener_t(std::string name) : name(std::move(name)) {}
    std::string name;
};

TEST(SortedNodeListTest, SortsByPriorityThenNewerSerialAndResortsAfterAnyInsertion) {
    general::sorted_list_t<listener_t> list;
    auto a = std::make_shared<listener_t>("a");
    auto b = std::make_shared<listener_t>("b");
    auto c = std::make_shared<listener_t>("c");
    // The arguments after the node are priority and serial. Low priorities come first and, within
    // one, high serials: c (1,2), b (1,1), a (2,1).
    list.add(a, 2, 1);
    list.add(b, 1, 1);
    list.add(c, 1, 2);
    std::vector<std::string> calls;
    const auto record = [&](listener_t& node, int) { calls.push_back(node.name); };
    general::call_each_sorted(list, 0, record);
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "b", "a"}));

    // An insertion makes the list sort again before its next walk.
    auto d = std::make_shared<listener_t>("d");
    list.add(d, 2, 0);
    calls.clear();
    general::call_each_sorted(list, 0, record);
    // With priority 2 and serial 0, d comes after a, whose serial is 1.
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "b", "a", "d"}));
    // The list holds no strong reference, so b dies here and the next walk has to pass over its
    // entry.
    b.reset();
    calls.clear();
    general::call_each_sorted(list, 0, record);
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "a", "d"}));
    EXPECT_EQ(list.size(), 3u) << "the outermost walk erased the dead entry";
}

}  // namespace
}  // namespace vessik::testing
