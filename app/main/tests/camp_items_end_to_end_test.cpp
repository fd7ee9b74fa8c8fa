// The camp's item actions as a player reaches them: the sample title's
// "camp" button opens the camp proper, the storage or the delivery counter
// over the sample's belongings, storage and delivery box; an appraisal scroll identifies the blade,
// the storage takes and gives back items, the delivery counter takes all that fits, and the lists
// come back the same after a save and a load of the game data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/main/tests/camp_program_fixture.h"
#include "camp/actions/belongings_menu.h"
#include "camp/actions/item_use_menus.h"
#include "camp/actions/storage_menus.h"
#include "camp/core/camp_process.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/nodes/menu_stack.h"
#include "data/save/data_store.h"
#include "vlib/file_access.h"

namespace {

using namespace vessik;

constexpr std::int32_t kAppraisal = 0x020000B1;
constexpr std::int32_t kBlade = 0x02000011;
constexpr std::int32_t kHerb = 0x02000101;

class CampItemsEndToEndTest : public solvenk::testing::CampProgramTest {
protected:
    void PressEnter(double& at) {
        Press(at, /*make_code=*/0x1C, /*virtual_key=*/0x0D);
        Frames(at, 5);
    }
    static std::shared_ptr<camp::menu_node_t> Newest() { return camp::newest_camp_menu(); }
    static void Decide(std::int64_t code) {
        const any::CAny value = any::CAny::Int64(code);
        Newest()->decide(nullptr, &value, inputter::state_t{}, false);
    }
    // Decides the newest list's row of the first entry with `id`, turning
    // its pages as a player would until the row shows.
    static void DecideEntry(std::int32_t id) {
        auto menu = Newest();
        auto* list = dynamic_cast<camp::itemlike_menu_t*>(menu.get());
        ASSERT_NE(list, nullptr);
        widget::menu::menu_t::item_t* chosen = nullptr;
        const any::CAny* value = nullptr;
        for (std::int32_t page = 0; page < list->page_count() && value == nullptr; ++page) {
            if (page > 0) list->request_page(+1, /*repeat=*/false);
            list->menu->for_each_row([&](const any::CAny* v, auto& item, auto*) {
                const camp::row_payload_t* row = camp::row_of(v);
                const auto* entry = row != nullptr
                                        ? dynamic_cast<const camp::item_data_t*>(row->first.get())
                                        : nullptr;
                if (entry == nullptr || entry->item.id != id) return true;
                chosen = &item;
                value = v;
                return false;
            });
        }
        ASSERT_NE(value, nullptr) << "no row of " << std::hex << id;
        list->decide(chosen, value, inputter::state_t{}, false);
    }
    static std::vector<data::item_t>& Items() { return data::sections().items.get().items; }
    // How many units of `id` the belongings hold.
    static std::int32_t Held(std::int32_t id) {
        std::int32_t units = 0;
        for (const data::item_t& item : Items())
            if (item.id == id) units += item.count();
        return units;
    }
    static const data::item_t* Find(std::vector<data::item_t>& items, std::int32_t id) {
        const auto found = std::find_if(items.begin(), items.end(),
                                        [id](const data::item_t& item) { return item.id == id; });
        return found != items.end() ? &*found : nullptr;
    }
};

TEST_F(CampItemsEndToEndTest, AnAppraisalScrollFromTheBelongingsIdentifiesTheBladeAndIsUsed) {
    RunProgram([&] {
        double at = 20.0;
        OpenCampFromTitle(at);
        ASSERT_TRUE(camp::camp_body_running()) << LogText();
        ASSERT_NE(Find(Items(), kAppraisal), nullptr) << "the sample stocks the belongings";
        EXPECT_EQ(Find(Items(), kAppraisal)->count_or_owner, 2);
        ASSERT_NE(Find(Items(), kBlade), nullptr);
        EXPECT_TRUE(Find(Items(), kBlade)->is_unidentified());

        PressEnter(at);  // the command menu's first row: the belongings
        auto* list = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
        ASSERT_NE(list, nullptr) << LogText();
        ASSERT_NE(dynamic_cast<camp::belongings_menu_t::plugin_t*>(&list->plugin()), nullptr);
        DecideEntry(kAppraisal);
        Frames(at, 3);
        ASSERT_NE(dynamic_cast<camp::belongings_menu_t*>(Newest().get()), nullptr);
        Decide(camp::belongings_menu_t::kUse);
        Frames(at, 3);
        DecideEntry(kBlade);
        Frames(at, 3);
        EXPECT_FALSE(Find(Items(), kBlade)->is_unidentified()) << "appraised";
        EXPECT_EQ(Find(Items(), kAppraisal)->count_or_owner, 1) << "one scroll used";
    });
}

TEST_F(CampItemsEndToEndTest, TheStorageAndTheDeliveryCounterMoveItemsThatASaveKeeps) {
    RunProgram([&] {
        double at = 20.0;
        OpenCampFromTitle(at, '4');  // the storage
        ASSERT_TRUE(camp::camp_body_running()) << LogText();
        data::data_sections_t& s = data::sections();
        const std::size_t stored = s.strage.get().items.size();
        const std::int32_t herbs = Held(kHerb);
        ASSERT_EQ(stored + 2, s.strage.get().limit) << "the storage is two short of its limit";
        Decide(camp::entrust_menu_t::kCommand);
        DecideEntry(kHerb);  // one herb of three
        EXPECT_EQ(s.strage.get().items.size(), stored + 1);
        EXPECT_EQ(Held(kHerb), 2);
        Newest()->cancel(inputter::state_t{}, false);
        Frames(at, 3);
        Decide(camp::withdraw_menu_t::kCommand);
        DecideEntry(kHerb);
        EXPECT_EQ(s.strage.get().items.size(), stored);
        EXPECT_EQ(Held(kHerb), 3);
        Newest()->cancel(inputter::state_t{}, false);
        Frames(at, 3);
        Press(at, /*make_code=*/0x01, /*virtual_key=*/0x1B);  // Escape leaves the storage
        ASSERT_TRUE(RunUntil(at, [] { return !camp::camp_body_running(); })) << LogText();

        // Take-all: the two herbs (one to an entry: the sample's herb keeps
        // no stack limit) fill the storage, the three swords stay in the box.
        ChooseFacility(at, '5');  // the delivery counter
        ASSERT_TRUE(camp::camp_body_running()) << LogText();
        Decide(camp::delivery_menu_t::kCommand);
        Decide(camp::delivery_menu_t::kTakeAll);
        Frames(at, 10);
        Press(at, /*make_code=*/0x15, /*virtual_key=*/'Y');  // yes
        Frames(at, 10);
        EXPECT_EQ(s.strage.get().items.size(), s.strage.get().limit) << LogText();
        EXPECT_EQ(s.delivery.get().items.size(), 3u);
        EXPECT_EQ(Held(kHerb), herbs) << "take-all leaves the belongings";

        // The lists as a save writes them and a load reads them back.
        const std::vector<data::item_t> items = Items();
        const std::vector<data::item_t> storage = s.strage.get().items;
        const std::vector<data::item_t> delivery = s.delivery.get().items;
        std::vector<std::uint8_t> image = {'S', 'A', 'V', 'E'};
        std::vector<save_section_t> parts;
        ASSERT_TRUE(AppendSaveSection(image, parts));
        data::clear_data_store_for_testing();
        ASSERT_TRUE(data::data_save_reader(image.data() + 4, image.data() + image.size()));
        const auto same = [](const std::vector<data::item_t>& a,
                             const std::vector<data::item_t>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](const data::item_t& x, const data::item_t& y) {
                                  return x.id == y.id && x.flags == y.flags &&
                                         x.count_or_owner == y.count_or_owner &&
                                         x.extra == y.extra && x.append == y.append;
                              });
        };
        EXPECT_TRUE(same(data::sections().items.get().items, items));
        EXPECT_TRUE(same(data::sections().strage.get().items, storage));
        EXPECT_TRUE(same(data::sections().delivery.get().items, delivery));
    });
}

}  // namespace
