// Fresh SOLVENK_HOME per test, and the process-wide stores that live under
// it forgotten, so that every test starts as a fresh process would.
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <system_error>

#include "platform/win/message_queue.h"
#include "platform/win/registry.h"

namespace solvenk::testing {
namespace {

std::filesystem::path g_home;

// The registry store loads its file once; the next test's store is the file
// under its own home. A quit request stays asked for until the queue is reset.
void ResetProcessStores() {
    win::ResetRegistryStoreForTesting();
    win::reset_message_queue_for_testing();
}

class TempHomeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a test home folder";
            return;
        }
        g_home = pattern;
        setenv("SOLVENK_HOME", pattern.c_str(), 1);
        ResetProcessStores();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ignored;
        if (!g_home.empty()) std::filesystem::remove_all(g_home, ignored);
        g_home.clear();
        unsetenv("SOLVENK_HOME");
        ResetProcessStores();
    }
};

}  // namespace

std::filesystem::path TempHome() {
    return g_home;
}

void InstallTempHomeListener() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempHomeListener);
}

}  // namespace solvenk::testing
