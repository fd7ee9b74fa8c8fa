// The captions of the menus over a battle: the newest menu still open
// names the header; a menu that closes drops its caption.
#include "battle/io/caption_stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vessik::battle::caption_stack_t;

std::string Shown(caption_stack_t& stack, const char* text, const std::shared_ptr<int>& owner,
                  bool reset) {
    return stack.post(caption_stack_t::text_t(text, -1), owner, reset).text.c_str();
}

TEST(CaptionStackTest, TheNewestLiveOwnersCaptionShows) {
    caption_stack_t stack;
    auto bag = std::make_shared<int>(1);
    auto skills = std::make_shared<int>(2);
    EXPECT_EQ(Shown(stack, "", nullptr, false), "") << "an empty stack shows the text itself";
    EXPECT_EQ(Shown(stack, "Bag", bag, false), "Bag");
    EXPECT_EQ(Shown(stack, "Skills", skills, false), "Skills");
    EXPECT_EQ(Shown(stack, "", nullptr, false), "Skills") << "an empty text pushes nothing";
    skills.reset();
    EXPECT_EQ(Shown(stack, "", nullptr, false), "Bag") << "the closed menu's caption goes";
    EXPECT_EQ(stack.size(), 1u);
    bag.reset();
    EXPECT_EQ(Shown(stack, "", nullptr, false), "");
    EXPECT_EQ(stack.size(), 0u);
}

TEST(CaptionStackTest, AResetClearsTheStackAndKeepsItsOwnCaption) {
    caption_stack_t stack;
    auto bag = std::make_shared<int>(1);
    auto floor = std::make_shared<int>(2);
    Shown(stack, "Bag", bag, false);
    EXPECT_EQ(Shown(stack, "Floor", floor, true), "Floor");
    EXPECT_EQ(stack.size(), 1u) << "the bag's caption is gone although its menu lives";
    // A reset with an empty text and no owner pushes a dead entry: the next
    // post shows the text it is given.
    EXPECT_EQ(Shown(stack, "", nullptr, true), "");
    EXPECT_EQ(Shown(stack, "", nullptr, false), "");
    EXPECT_EQ(stack.size(), 0u);
}

}  // namespace
