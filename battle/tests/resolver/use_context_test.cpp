// The use context: what each way of building it sets, the private copy of
// an item, and the order in which it lets go of what it holds.
#include "battle/resolver/use_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/units/unit_object.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;

// A btSkill record of id `id`.
struct skill_bytes_t {
    // The id goes into the first four bytes, lowest byte first: 0x21000042 becomes 42 00 00 21.
    // The rest of the record stays zero.
    explicit skill_bytes_t(std::int32_t id) {
        bytes[0] = static_cast<std::uint8_t>(id);
        bytes[1] = static_cast<std::uint8_t>(id >> 8);
        bytes[2] = static_cast<std::uint8_t>(id >> 16);
        bytes[3] = static_cast<std::uint8_t>(id >> 24);
    }
    // The view is built on a pointer to this object's own bytes, so the object must outlive the
    // views and the contexts made from it.
    info::skillinf_t view() const { return info::skillinf_t(bytes.data()); }
    battle::skill_copy_t bytes{};
};

std::shared_ptr<battle::unit::lower_t> FloorItem() {
    battle::unit::object_args_t args;
    args.id = 0x20000009;
    return std::make_shared<battle::unit::lower_t>(args);
}

// The master bytes are static, so each call hands out the same address, and a copied item's master
// can be compared with that of a new Carried(0).
data::item_t Carried(std::uint32_t flags) {
    static const std::uint8_t master[76] = {};
    data::item_t item;
    item.id = 0x21000042;
    item.master = master;
    item.flags = flags;
    item.count_or_owner = 3;
    item.extra = 0x11223344;
    item.append = {7, 8};
    return item;
}

TEST(UseContext, ASkillUseKeepsItsTargetWeakly) {
    const skill_bytes_t skill(0x10000001);
    const auto target = std::make_shared<int>(5);
    const battle::use_context_t context(skill.view(), 12, /*ignored=*/99, target, true);
    EXPECT_EQ(context.skill, skill.view());
    EXPECT_EQ(context.value, 12);
    EXPECT_TRUE(context.caller_flag);
    EXPECT_EQ(context.link.lock(), target);
    // The count stays at 1, the test's own reference; a shared copy in the context would make it
    // 2.
    EXPECT_EQ(target.use_count(), 1) << "a weak copy";
    EXPECT_EQ(context.item_id, 0);
    EXPECT_EQ(context.entry_index, battle::kNoEntry);
    EXPECT_FALSE(context.second_skill);
    EXPECT_TRUE(context.flag_a);
    EXPECT_FALSE(context.started);
    EXPECT_FALSE(context.item);

    const std::weak_ptr<void> nothing;
    const battle::use_context_t unlinked(skill.view(), 0, 0, nothing, false);
    EXPECT_EQ(unlinked.link.use_count(), 0);
    // A use count of 0 would also fit a pointer whose object has died. Neither pointer ordering
    // before the other shows that both are truly empty, so an empty link is passed on as empty.
    EXPECT_FALSE(unlinked.link.owner_before(nothing) || nothing.owner_before(unlinked.link))
        << "no count block";
}

TEST(UseContext, ABelongingsUseStoresItsIndexUnchanged) {
    const skill_bytes_t skill(0x21000042);
    // kNoEntry goes through like a real index: for_entry neither checks nor adjusts it. The item
    // id is taken from the skill's own id, which is why the record here has 0x21000042.
    for (std::int32_t index : {0, 5, battle::kNoEntry}) {
        const auto context = battle::use_context_t::for_entry(index, skill.view(), 4);
        EXPECT_EQ(context.entry_index, index);
        EXPECT_EQ(context.item_id, 0x21000042);
        EXPECT_EQ(context.value, 4);
        EXPECT_TRUE(context.item_source.expired());
    }
}

TEST(UseContext, AFloorItemUseNamesTheItemAndWhereItLies) {
    const skill_bytes_t skill(0x10000002);
    const auto floor_item = FloorItem();
    const auto context =
        battle::use_context_t::for_floor_item(floor_item, Carried(0), skill.view(), 6);
    // Unlike for_entry, the id here comes from the item, as the skill's id is 0x10000002. The
    // context gets the id and a weak link to the floor object, but no copy of the item.
    EXPECT_EQ(context.item_id, 0x21000042);
    EXPECT_EQ(context.item_source.lock(), floor_item);
    EXPECT_EQ(context.entry_index, battle::kNoEntry);
    EXPECT_EQ(context.value, 6);
    EXPECT_FALSE(context.item);
}

TEST(UseContext, AnItemUseCopiesTheAppendsOnlyOfAnEquipmentPiece) {
    const skill_bytes_t skill(0x10000003), second(0x10000004);
    const auto floor_item = FloorItem();
    // Bit 0 of the flags decides whether the appends are copied: 0x10 lacks it and gives {0, 0},
    // 0x11 has it and gives {7, 8}. The other fields are copied in both cases.
    for (const std::uint32_t flags : {0x10u, 0x11u}) {
        SCOPED_TRACE(flags);
        const bool whole = (flags & 1u) != 0;
        // This second reference lets the test compare keep_b after the handed pointer has been
        // moved away; that one must end up empty, since ownership passes to the context.
        auto keep = std::make_shared<int>(1);
        std::shared_ptr<void> handed = keep;
        const auto context = battle::use_context_t::from_item(
            floor_item, Carried(flags), skill.view(), second.view(), std::move(handed));
        EXPECT_EQ(context.second_skill, second.view());
        EXPECT_EQ(context.item_id, 0x21000042);
        EXPECT_EQ(context.value, 0);
        EXPECT_EQ(context.keep_b, keep);
        EXPECT_FALSE(handed);
        ASSERT_TRUE(context.item);
        const data::item_t& copy = *context.item;
        EXPECT_EQ(copy.id, 0x21000042);
        EXPECT_EQ(copy.master, Carried(0).master);
        EXPECT_EQ(copy.flags, flags);
        EXPECT_EQ(copy.count_or_owner, 3);
        EXPECT_EQ(copy.extra, 0x11223344u);
        EXPECT_EQ(copy.append,
                  (whole ? std::array<std::int32_t, 2>{7, 8} : std::array<std::int32_t, 2>{0, 0}));
    }
}

TEST(UseContext, ItLetsGoOfItsHoldingsInOrder) {
    std::vector<std::string> log;
    struct logged_t {
        std::vector<std::string>* log = nullptr;
        std::string name;
        // Only an object that was given a log writes to it, so a default one dies silently.
        ~logged_t() {
            if (log) log->push_back(name);
        }
    };
    const auto holding = [&log](const char* name) {
        // A shared_ptr made from null with a deleter still owns a count block, so the deleter runs
        // when the last reference goes. That makes it a marker needing no object.
        return std::shared_ptr<void>(nullptr, [&log, name](void*) { log.push_back(name); });
    };
    const skill_bytes_t skill(0x10000001);
    {
        auto context = battle::use_context_t::for_entry(0, skill.view(), 0);
        context.item = std::shared_ptr<data::item_t>(new data::item_t, [&log](data::item_t* item) {
            log.push_back("item");
            delete item;
        });
        context.keep_a = holding("keep_a");
        context.keep_b = holding("keep_b");
        // std::function needs a copyable callable, so the logging object sits behind a shared_ptr:
        // copies of the lambda share it, and the name is logged once, when the last copy dies.
        auto done = std::make_shared<logged_t>();
        done->log = &log;
        done->name = "on_done";
        context.on_done = [done](const battle::act::suborder_list_t&) {};
        // From here on the callback holds the sole reference, so the log entry marks the moment
        // the context drops the callback.
        done.reset();
        // A null entry and a real one must both be released without trouble; neither writes to the
        // log.
        context.owned.push_back(nullptr);
        context.owned.push_back(std::make_unique<battle::skill_copy_t>());
    }
    // The order is the reverse of the assignments above. The log is declared outside the block, so
    // it is still alive when the context's end writes to it.
    EXPECT_EQ(log, (std::vector<std::string>{"on_done", "keep_b", "keep_a", "item"}));
}

}  // namespace
