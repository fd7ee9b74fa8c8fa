// Loading system libraries and the kept modules, with modules present and
// absent.
#include "core/system_library.h"

#include <gtest/gtest.h>

#include "platform/win/last_error.h"

namespace {

// Runs the loader against a replaceable table of system modules, so a test can take a module or
// its entry points away. Two kinds of state outlive a call, the table and the modules the loader
// keeps, and both are reset before and after each test.
class SystemLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::ResetSystemModulesForTesting();
        reset_system_libraries_for_testing();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SystemLibraryTest, EmptyOrNullNameIsBadArguments) {
    for (const char* name : {"", static_cast<const char*>(nullptr)}) {
        // Clears the error first, so the code checked below must come from this call.
        win::SetLastError(0);
        EXPECT_EQ(load_system_library(name), nullptr);
        EXPECT_EQ(win::GetLastError(), win::kErrorBadArguments);
    }
}

TEST_F(SystemLibraryTest, LoadsOnlyFromTheSystemDirectory) {
    const win::Hmodule mlang = load_system_library("MLang.DLL");
    ASSERT_NE(mlang, nullptr);
    EXPECT_NE(win::GetProcAddress(mlang, "ConvertINetMultiByteToUnicode"), nullptr);
    EXPECT_EQ(win::FreeLibrary(mlang), 1);

    // A name that climbs out of the system directory does not reach it.
    win::SetLastError(0);
    EXPECT_EQ(load_system_library("..\\mlang.dll"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorModNotFound);
    EXPECT_EQ(load_system_library("absent.dll"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorModNotFound);
    // An absolute name stands on its own.
    const win::Hmodule kernel = load_system_library("C:\\Windows\\system32\\kernel32.dll");
    EXPECT_NE(kernel, nullptr);
    win::FreeLibrary(kernel);
}

TEST_F(SystemLibraryTest, KeptModulesAreLoadedOnce) {
    EXPECT_NE(kernel32_module(), nullptr);
    EXPECT_EQ(kernel32_module(), kernel32_module());
    EXPECT_NE(mlang_module(), nullptr);
}

TEST_F(SystemLibraryTest, MissingMlangGivesNull) {
    // Has to happen before the first mlang_module() call, because that call fixes the answer.
    win::UnregisterSystemModule("mlang.dll");
    EXPECT_EQ(mlang_module(), nullptr);
    // Once tried, the answer is kept even when the module appears later.
    win::ResetSystemModulesForTesting();
    // The reset above puts mlang.dll back in the table but leaves the loader's kept answer alone,
    // so a failed load is remembered just like a successful one.
    EXPECT_EQ(mlang_module(), nullptr);
}

TEST_F(SystemLibraryTest, SetDllDirectoryCallsTheEntryWhenPresent) {
    EXPECT_EQ(set_dll_directory(""), 1);
    // An empty directory that was set differs from none set: the next test expects nullopt where
    // the call had no effect.
    EXPECT_EQ(win::DllDirectory(), std::optional<std::string>(""));
}

TEST_F(SystemLibraryTest, SetDllDirectoryWithoutTheEntryReturnsZeroAndChangesNothing) {
    // Replaces kernel32.dll with a module without entry points, so the module is found but the
    // lookup in it fails.
    win::RegisterSystemModule("kernel32.dll", {});
    EXPECT_EQ(set_dll_directory(""), 0);
    EXPECT_EQ(win::DllDirectory(), std::nullopt);
}

TEST_F(SystemLibraryTest, D3d9LacksTheLayeredEntryPoint) {
    const win::Hmodule d3d9 = load_system_library("d3d9.dll");
    ASSERT_NE(d3d9, nullptr);
    // Loading succeeded, so the error is zeroed here to make sure that the code below comes from
    // the entry lookup.
    win::SetLastError(0);
    EXPECT_EQ(win::GetProcAddress(d3d9, "Direct3DCreate9On12Ex"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorProcNotFound);
    win::FreeLibrary(d3d9);
}

}  // namespace
