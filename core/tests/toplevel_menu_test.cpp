// The top-level menu listener registry.
#include "core/toplevel_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vessik {
namespace {

struct heard_t {
    std::vector<std::string> calls;
};

// Listeners are plain functions and cannot reach the fixture, so SetUp points this at its record
// and TearDown clears it.
heard_t* g_heard = nullptr;

// The address of a tag is the listener's user data and half of the pair that identifies it, so a
// tag must stay alive and in place while it is registered.
struct tag_t {
    std::string name;
    bool remove_self = false;
    bool add_other = false;
};

// Lives outside the tests because the listener itself registers it in the middle of a walk.
tag_t late{"late"};

// Writes one compact entry per call: opened without finished gives "a+0", closed with finished
// gives "a-f0". The entry is written before the registry is changed, so a listener that removes
// itself is still recorded.
void record(bool opened, bool finished, void* user_data, int zero) {
    auto* tag = static_cast<tag_t*>(user_data);
    g_heard->calls.push_back(tag->name + (opened ? "+" : "-") + (finished ? "f" : "") +
                             std::to_string(zero));
    if (tag->remove_self) remove_toplevel_menu_listener(&record, tag);
    if (tag->add_other) add_toplevel_menu_listener(&record, &late);
}

class ToplevelMenuListenersTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_toplevel_menus_for_testing();
        g_heard = &heard;
    }
    void TearDown() override {
        reset_toplevel_menus_for_testing();
        g_heard = nullptr;
    }
    heard_t heard;
};

TEST_F(ToplevelMenuListenersTest, OpenedWalksOldestFirstAndClosedNewestFirst) {
    tag_t a{"a"}, b{"b"};
    EXPECT_TRUE(add_toplevel_menu_listener(&record, &a));
    EXPECT_TRUE(add_toplevel_menu_listener(&record, &b));
    notify_toplevel_menu_listeners(true, false);
    notify_toplevel_menu_listeners(false, true);
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"a+0", "b+0", "b-f0", "a-f0"}));
}

TEST_F(ToplevelMenuListenersTest, SelfRemovalAndAdditionsDuringTheWalkCallEachOnce) {
    // The closing walk goes c, b, a. When b drops out in the middle, a must be neither skipped nor
    // called twice.
    tag_t a{"a"}, b{"b", /*remove_self=*/true, /*add_other=*/true}, c{"c"};
    add_toplevel_menu_listener(&record, &a);
    add_toplevel_menu_listener(&record, &b);
    add_toplevel_menu_listener(&record, &c);
    notify_toplevel_menu_listeners(false, false);
    // b left and added "late", which is not called in this walk.
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"c-0", "b-0", "a-0"}));
    heard.calls.clear();
    // The second walk shows the lasting effect: b is gone, and "late" comes last as the newest
    // entry.
    notify_toplevel_menu_listeners(true, false);
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"a+0", "c+0", "late+0"}));
}

TEST_F(ToplevelMenuListenersTest, RemovingAnAbsentPairFailsAndCountNeverGoesNegative) {
    tag_t a{"a"};
    EXPECT_FALSE(remove_toplevel_menu_listener(&record, &a));
    toplevel_menu_closed();
    EXPECT_EQ(toplevel_menu_open_count(), 0);
    // Starting from zero again tells a clamped count from a hidden -1, which would give 0 here.
    toplevel_menu_opened();
    EXPECT_EQ(toplevel_menu_open_count(), 1);
}

}  // namespace
}  // namespace vessik
