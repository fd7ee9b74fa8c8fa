// The game data through the program's own wiring: the store's writer that
// the start-up registers writes the save section, the section is saved to a
// file, and a second process of this test program loads the file and reads
// every section back equal.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/main/startup_wiring.h"
#include "app/startup.h"
#include "data/items/storage_settings.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "platform/win/folders.h"
#include "tests/support/temp_home.h"
#include "vlib/doc_reader.h"
#include "vlib/file_access.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vessik::data;
using bytes_t = std::vector<std::uint8_t>;

// Names the saved file for the second process.
constexpr const char* kSavedFileVariable = "SOLVENK_DATA_SAVE_UNDER_TEST";

// A store with content in every section.
void FillStore() {
    clear_data_store_for_testing();
    reset_game_data();
    set_game_style(1, 2, 9, true);
    set_ivalue(3, 1200);
    set_fvalue(1, 2.5);
    set_svalue(2, basic_string_t<char>("\x82\xA0", -1));
    sections().pc.change() = {10, 12, 4500};
    sections().exist.change() = {1, 2};
    sections().dvalet.change()[0x22000001] = {4, 5, 60, {0, 7, 8, 9}, 0};
    sections().avalet.change() = {0x22000001};
    sections().cvalet.change()[0x22000001] = 3;
    sections().vyriki.change()[0x22000001] = 40;
    sections().ryriki.change()[0x22000001] = 2;
    // Both engines set: a reset seeds them afresh in each process.
    sections().rdrp.change().rolls = {drop_roll_t{{1, 2}, false, 0}, drop_roll_t{{5, 6}, true, 4}};
    item_t item;
    item.id = 0x21000003;
    item.flags = 0x10;
    item.count_or_owner = 4;
    sections().items.change().items.push_back(item);
    sections().strage.change().items.push_back(item);
    sections().delivery.change().items.push_back(item);
    sections().notimport.change() = {77};
    sections().build.change()[0x22000001].fields = {1, 2, 3, 0, 5, 6, 7};
    sections().shortcut.change()[4] = {0x21000003, 1};
    sections().kill.change() = {0x23000001};
    sections().bexp.change()[0x22000001] = 60;
    status_instance().change().valets[0x22000001].change().hp = 12.5;
    dungeon_t& dungeon = dungeon_instance().change();
    dungeon.music_no = 2;
    dungeon.level = dungeon_level_t{1, 2, 3, 4, 5, 6, 7, 0x22000001};
    dungeon.identify.get().identify(0x21000002);
    dung2_instance().field1 = 3;
    result_section() = {2, 100, 1, 1};
    sections().result.mark_changed();
}

// Every cached section encoded afresh from its decoded value.
std::vector<bytes_t> ReencodedSections() {
    std::vector<bytes_t> all;
    const auto add = [&](auto& section) {
        section.get();
        section.mark_changed();
        all.push_back(section.bytes());
    };
    data_sections_t& s = sections();
    for_each_cached_section(s, [&](const char*, auto& section) { add(section); });
    if (s.status) {
        for (auto& [id, entry] : s.status->get().valets) add(entry);
        add(*s.status);
    }
    return all;
}

int RunSecondProcess(const fs::path& saved) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string filter = "--gtest_filter=DataSaveEndToEndTest.SecondProcessReadsTheSave";
    // Appended in place: GCC 12 at -O2 reports a false array bound on the
    // temporary of a chained operator+.
    std::string variable = kSavedFileVariable;
    variable += '=';
    variable += saved.string();
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(DataSaveEndToEndTest, SavedStoreLoadsInASecondProcess) {
    // Both processes fill the store with the storage settings of a new
    // process, none asked yet: a program run earlier in this process leaves
    // the ones its scripts gave, and the storage's size would differ.
    reset_storage_settings_for_testing();
    app::WireProgram(std::chrono::steady_clock::now());
    FillStore();
    bytes_t image = {'S', 'A', 'V', 'E'};
    std::vector<save_section_t> parts;
    ASSERT_TRUE(AppendSaveSection(image, parts));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].offset, 4u);
    const std::wstring path = win::GetDocumentsFolder() + L"\\save\\game.sav";
    ASSERT_TRUE(SaveFile(path.c_str(),
                         StandardWriter(image.data(), static_cast<win::Dword>(image.size())),
                         /*flush=*/false));
    const fs::path saved = win::ToHostPath(path);
    EXPECT_EQ(RunSecondProcess(saved), 0);
    EXPECT_TRUE(fs::exists(saved.string() + ".read")) << "the second process read nothing";
    app::set_startup_steps(nullptr);
    set_data_save_writer(nullptr);
    clear_data_store_for_testing();
}

// The second process's side of the test above: a fresh process reads the
// saved file back. Registered only in that process, which the variable
// names the file for, so that a run of the whole program never lists it.
void ReadTheSaveBack(const char* saved) {
    FillStore();
    const std::vector<bytes_t> expected = ReencodedSections();
    const bytes_t dungeon_bytes = dungeon_instance().bytes();
    std::ifstream file(saved, std::ios::binary);
    const bytes_t image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 4u);
    clear_data_store_for_testing();
    ASSERT_TRUE(data_save_reader(image.data() + 4, image.data() + image.size()));
    EXPECT_EQ(ReencodedSections(), expected);
    EXPECT_EQ(game_style().game_style, 1);
    EXPECT_EQ(game_style().maze_rank, 2);
    EXPECT_EQ(game_style().maze_rank_adjusted, 0);
    EXPECT_EQ(game_style().maze_param, 9);
    ASSERT_NE(sections().status, nullptr);
    ASSERT_NE(sections().dungeon, nullptr);
    // The reloaded expedition is the saved one but for the two streams that
    // step by the clock on every load.
    dungeon_t& dungeon = sections().dungeon->get();
    EXPECT_EQ(dungeon.music_no, 2);
    EXPECT_EQ(dungeon.identify.get().state(0x21000002), (identify_state_t{2, 1}));
    const doc_node_t saved_dungeon = open_section_document(dungeon_bytes);
    dungeon.stream(4).x = doc_get_uint(saved_dungeon.at(4)).value_or(0);
    dungeon.stream(5).x = doc_get_uint(saved_dungeon.at(5)).value_or(0);
    sections().dungeon->mark_changed();
    EXPECT_EQ(sections().dungeon->bytes(), dungeon_bytes);
    ASSERT_NE(sections().dung2, nullptr);
    EXPECT_EQ(sections().dung2->field1, 3);
    EXPECT_STREQ(DAT_GetString(2), "\x82\xA0");
    clear_data_store_for_testing();
    // Tells the first process that the reading ran (a filter that matched
    // nothing would end this process well too).
    if (!::testing::Test::HasFailure()) std::ofstream(std::string(saved) + ".read");
}

class SecondProcessTest final : public ::testing::Test {
public:
    explicit SecondProcessTest(std::string saved) : saved_(std::move(saved)) {}
    void TestBody() override { ReadTheSaveBack(saved_.c_str()); }

private:
    std::string saved_;
};

const bool kSecondProcessRegistered = [] {
    const char* saved = std::getenv(kSavedFileVariable);
    if (saved == nullptr) return false;
    ::testing::RegisterTest(
        "DataSaveEndToEndTest", "SecondProcessReadsTheSave", nullptr, nullptr, __FILE__, __LINE__,
        [path = std::string(saved)]() -> ::testing::Test* { return new SecondProcessTest(path); });
    return true;
}();

}  // namespace
