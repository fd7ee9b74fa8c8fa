// The module table: loading from the system directory, entries, references
// and the modules tests add or remove.
#include "platform/win/system_library.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/last_error.h"

namespace {

int Answer() {
    return 42;
}

// The module table is shared by the whole process, so it is reset on both sides of each test;
// modules registered or removed here reach neither the next test nor other suites.
class ModuleTableTest : public ::testing::Test {
protected:
    void SetUp() override { win::ResetSystemModulesForTesting(); }
    void TearDown() override { win::ResetSystemModulesForTesting(); }

    static std::string SystemDirectory() {
        char buffer[64];
        // The returned length leaves out the terminator when the buffer is large enough, so it can
        // size the string directly.
        const win::Uint length = win::GetSystemDirectoryA(buffer, sizeof(buffer));
        return std::string(buffer, length);
    }
};

TEST_F(ModuleTableTest, SystemDirectoryReportsNeededSizeWhenTooSmall) {
    const std::string folder = SystemDirectory();
    EXPECT_EQ(folder, "C:\\Windows\\system32");
    char tiny[4];
    // On a short buffer the result counts the terminator too: the folder has 19 characters, so 20
    // is expected.
    EXPECT_EQ(win::GetSystemDirectoryA(tiny, sizeof(tiny)), folder.size() + 1);
}

TEST_F(ModuleTableTest, LoadsRegisteredModulesOnlyFromTheSystemDirectory) {
    win::RegisterSystemModule("extra.dll", {{"Answer", win::ToFarProc(&Answer)}});
    // Registered in lower case and loaded in mixed case, the module is still found, because file
    // names are matched without regard to case.
    const win::Hmodule module = win::LoadLibraryA((SystemDirectory() + "\\EXTRA.dll").c_str());
    ASSERT_NE(module, nullptr);
    const auto answer = reinterpret_cast<int (*)()>(win::GetProcAddress(module, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Cleared first, so that the code read below can only come from the failing lookup.
    win::SetLastError(0);
    EXPECT_EQ(win::GetProcAddress(module, "answer"), nullptr);  // entry names keep their case
    EXPECT_EQ(win::GetLastError(), win::kErrorProcNotFound);
    EXPECT_EQ(win::FreeLibrary(module), 1);

    // A bare name and a foreign folder are refused although extra.dll is still registered; the
    // last path is outside the system directory and names no registered module.
    const char* refused[] = {"extra.dll", "C:\\Program Files\\game\\extra.dll",
                             "C:\\Windows\\absent.dll"};
    for (const char* path : refused) {
        win::SetLastError(0);
        EXPECT_EQ(win::LoadLibraryA(path), nullptr) << path;
        EXPECT_EQ(win::GetLastError(), win::kErrorModNotFound) << path;
    }
}

TEST_F(ModuleTableTest, LoadedModuleOutlivesItsRemovalUntilLastFree) {
    const std::string path = SystemDirectory() + "\\kernel32.dll";
    const win::Hmodule first = win::LoadLibraryA(path.c_str());
    // The second load returns the same handle but adds a reference, so two frees are needed below.
    const win::Hmodule second = win::LoadLibraryA(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Removal blocks new loads at once, while the two references already held keep the entries
    // resolvable.
    win::UnregisterSystemModule("KERNEL32.DLL");
    EXPECT_EQ(win::LoadLibraryA(path.c_str()), nullptr);
    EXPECT_NE(win::GetProcAddress(first, "SetDllDirectoryA"), nullptr);
    EXPECT_EQ(win::FreeLibrary(first), 1);
    EXPECT_NE(win::GetProcAddress(first, "SetDllDirectoryA"), nullptr);
    EXPECT_EQ(win::FreeLibrary(second), 1);
    // With both references gone the handle itself is invalid, which gives a different error from a
    // missing entry name.
    win::SetLastError(0);
    EXPECT_EQ(win::GetProcAddress(first, "SetDllDirectoryA"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidHandle);
    EXPECT_EQ(win::FreeLibrary(first), 0);
}

TEST_F(ModuleTableTest, SetDllDirectoryKeepsWhatWasSet) {
    EXPECT_EQ(win::DllDirectory(), std::nullopt);
    EXPECT_EQ(win::SetDllDirectoryA(""), 1);
    EXPECT_EQ(win::DllDirectory(), std::optional<std::string>(""));
    // Null clears the setting, back to the state that the fixture's reset leaves.
    EXPECT_EQ(win::SetDllDirectoryA(nullptr), 1);
    EXPECT_EQ(win::DllDirectory(), std::nullopt);
}

}  // namespace
