// The key configuration through the program's own start-up: it is built while
// the program comes up, from the defaults when the user folder holds no key
// file, and the start-up writes no file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/main/tests/program_run_fixture.h"
#include "data/keys/key_config.h"
#include "data/keys/key_config_file.h"

namespace {

using namespace solvenk::testing;
using vessik::data::KEYCFG;
namespace fs = std::filesystem;

class KeyConfigStartupTest : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        vessik::data::reset_key_config_for_testing();
    }
    void TearDown() override {
        vessik::data::reset_key_config_for_testing();
        ProgramRunTest::TearDown();
    }
};

TEST_F(KeyConfigStartupTest, StartUpBuildsTheDefaultsOnceAndWritesNoFile) {
    KEYCFG defaults;
    defaults.set_defaults();
    const fs::path file = win::ToHostPath(KEYCFG::file_path().c_str());
    ASSERT_FALSE(fs::exists(file));
    RunProgram([&] {
        EXPECT_FALSE(fs::exists(file));
        // A key file that appears now is not read: the configuration was
        // built during start-up, and is built only once.
        KEYCFG changed = defaults;
        changed.group_a[1].key = 0x41;
        ASSERT_TRUE(changed.save());
        const KEYCFG& running = KEYCFG::instance();
        EXPECT_EQ(vessik::data::key_file_bytes(running), vessik::data::key_file_bytes(defaults));
        EXPECT_EQ(running.group_a[2].key_overlaps.size(), 1u);
        EXPECT_EQ(&KEYCFG::instance(), &running);
        fs::remove(file);
    });
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
