// The registry store: calls, persistence, crash safety and broken files.
#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/file.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "platform/win/registry_store.h"

namespace {

using win::RegistryAccess;
using win::RegistryKey;

// Returns the raw bytes, so that whole files can be compared. A file that cannot be opened reads
// as no bytes.
std::vector<win::Byte> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file behind the store's back. What the store already holds in memory does not
// change until it is reset.
void WriteFile(const std::filesystem::path& path, const std::vector<win::Byte>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs each test on a store whose memory was reset. A reset drops the loaded tree, the write hook
// and the problems already told, but leaves the file on disk, so the tests also use it to play a
// restarted process. Set and Get go through the public calls and open and close their own key
// every time.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { win::ResetRegistryStoreForTesting(); }
    void TearDown() override { win::ResetRegistryStoreForTesting(); }

    // Sets one value under `path`, creating the key.
    static win::Long Set(const wchar_t* path, const char* name, win::Dword type,
                         const std::string& data) {
        RegistryKey key = 0;
        const win::Long created =
            win::RegCreateKey(win::kHkeyCurrentUser, path, RegistryAccess::kWrite, &key);
        // A failed creation is returned like a failed write, so a caller sees one error code
        // whichever of the two steps had to save.
        if (created != 0) return created;
        const win::Long result =
            win::RegSetValue(key, name, type, data.data(), static_cast<win::Dword>(data.size()));
        // The key is closed after a failed write too; the result was taken before, so the close
        // cannot hide it.
        win::RegCloseKey(key);
        return result;
    }

    // The value's bytes, or the error code as text.
    static std::string Get(const wchar_t* path, const char* name, win::Dword* type = nullptr) {
        RegistryKey key = 0;
        const win::Long opened =
            win::RegOpenKey(win::kHkeyCurrentUser, path, RegistryAccess::kRead, &key);
        if (opened != 0) return "error " + std::to_string(opened);
        char buffer[256];
        // On input the size is the room in the buffer, on return the length of the data. Values in
        // these tests must fit 256 bytes, or the query fails and Get returns error text.
        win::Dword size = sizeof buffer;
        const win::Long result = win::RegQueryValue(key, name, type, buffer, &size);
        win::RegCloseKey(key);
        if (result != 0) return "error " + std::to_string(result);
        // Built from the returned length, because the data may contain zero bytes that would end a
        // C string early.
        return std::string(buffer, size);
    }
};

TEST_F(RegistryTest, QueryFollowsTheWindowsSizeRules) {
    ASSERT_EQ(Set(L"Software\\Maker\\Main", "Wide", win::kRegBinary, "12345678"), 0);
    RegistryKey key = 0;
    ASSERT_EQ(win::RegOpenKey(win::kHkeyCurrentUser, L"Software\\Maker\\Main",
                              RegistryAccess::kRead, &key),
              0);

    win::Dword type = 0;
    win::Dword size = 0;
    // Without a buffer the query only reports type and size, and succeeds even though the size
    // passed in is 0.
    EXPECT_EQ(win::RegQueryValue(key, "Wide", &type, nullptr, &size), 0);
    EXPECT_EQ(type, win::kRegBinary);
    EXPECT_EQ(size, 8u);

    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // Four bytes of room for eight bytes of data: the call fails, reports the 8 bytes needed and
    // leaves the buffer alone. A partial copy would show as digits among the x's.
    size = 4;
    EXPECT_EQ(win::RegQueryValue(key, "Wide", nullptr, buffer, &size),
              static_cast<win::Long>(win::kErrorMoreData));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(buffer, 8), "xxxxxxxx");

    EXPECT_EQ(win::RegQueryValue(key, "Missing", nullptr, nullptr, &size),
              static_cast<win::Long>(win::kErrorFileNotFound));
    // A buffer without a size is refused, since the call could not know how much room there is.
    EXPECT_EQ(win::RegQueryValue(key, "Wide", nullptr, buffer, nullptr),
              static_cast<win::Long>(win::kErrorInvalidParameter));
    // The key was opened for reading only, so both changing and deleting the value are refused
    // through this handle, although the value exists.
    EXPECT_EQ(win::RegSetValue(key, "Wide", win::kRegDword, "abcd", 4),
              static_cast<win::Long>(win::kErrorAccessDenied));
    EXPECT_EQ(win::RegDeleteValue(key, "Wide"), static_cast<win::Long>(win::kErrorAccessDenied));
    EXPECT_EQ(win::RegCloseKey(key), 0);
    // A closed handle is dead for every later call, including a second close.
    EXPECT_EQ(win::RegCloseKey(key), static_cast<win::Long>(win::kErrorInvalidHandle));
    EXPECT_EQ(win::RegQueryValue(key, "Wide", nullptr, nullptr, &size),
              static_cast<win::Long>(win::kErrorInvalidHandle));

    EXPECT_EQ(
        win::RegCreateKey(win::kHkeyCurrentUser, L"Software\\Maker", RegistryAccess::kWrite, &key),
        0);
    // The key has write access only. "Wide" lives in the Main subkey and not here, so getting
    // access denied and not file not found also shows that access is checked before the name is
    // looked up.
    EXPECT_EQ(win::RegQueryValue(key, "Wide", nullptr, nullptr, &size),
              static_cast<win::Long>(win::kErrorAccessDenied));
    win::RegCloseKey(key);

    // A number that is no known root is an invalid handle.
    EXPECT_EQ(win::RegOpenKey(win::kHkeyCurrentUser + 7, L"Software", RegistryAccess::kRead, &key),
              static_cast<win::Long>(win::kErrorInvalidHandle));
    // The failed open also clears the output, which still held the handle closed above; a caller
    // cannot go on with a stale key by mistake.
    EXPECT_EQ(key, 0);
}

// Lookups fold ASCII letters in both key paths and value names, while the spelling first used is
// kept. The data strings are built with an explicit length because they contain zero bytes.
TEST_F(RegistryTest, KeysAndNamesIgnoreAsciiCase) {
    ASSERT_EQ(
        Set(L"Software\\Maker\\main", "StaffSkip", win::kRegDword, std::string("\1\0\0\0", 4)), 0);
    EXPECT_EQ(Get(L"SOFTWARE\\maker\\Main", "staffskip"), std::string("\1\0\0\0", 4));
    // Setting under another spelling replaces the value, which keeps its first name.
    ASSERT_EQ(
        Set(L"software\\MAKER\\MAIN\\", "STAFFSKIP", win::kRegDword, std::string("\2\0\0\0", 4)),
        0);
    // Besides case, a leading backslash and a doubled one are ignored, just as the trailing one
    // was in the write above. All these spellings reach the same key.
    EXPECT_EQ(Get(L"\\Software\\\\Maker\\main", "StaffSkip"), std::string("\2\0\0\0", 4));
    // Parents were created on the way; a key that was never made is missing.
    EXPECT_EQ(Get(L"Software\\Maker", "StaffSkip"), "error 2");
    EXPECT_EQ(Get(L"Software\\Other", "StaffSkip"), "error 2");
    // Letters of code page 932 are not folded: full-width A and a differ.
    ASSERT_EQ(Set(L"Software\\Maker\\main", "\x82\x60", win::kRegSz, std::string("A\0", 2)), 0);
    EXPECT_EQ(Get(L"Software\\Maker\\main", "\x82\x81"), "error 2");
    // The failed lookup of the other letter must not have disturbed the value stored under this
    // one.
    EXPECT_EQ(Get(L"Software\\Maker\\main", "\x82\x60"), std::string("A\0", 2));
}

// Writes everything first, resets the store, and only then reads, so what is compared has been
// through the file and not just through memory.
TEST_F(RegistryTest, EveryValueSurvivesReopeningTheStore) {
    struct Case {
        const wchar_t* path;
        const char* name;
        win::Dword type;
        std::string data;
    };
    // The cases cover what a file format could easily lose: zero bytes inside strings and lists,
    // names and text in code page 932, a long run of 0xff bytes, several keys at different depths,
    // and a type number outside the named ones, which must come back unchanged.
    const std::vector<Case> cases = {
        {L"Software\\Maker\\Product\\main", "Dword", win::kRegDword,
         std::string("\x78\x56\x34\x12", 4)},
        {L"Software\\Maker\\Product\\main", "Text", win::kRegSz,
         std::string("\x93\xfa\x96\x7b\0", 5)},
        {L"Software\\Maker\\Product\\main", "Empty", win::kRegBinary, ""},
        {L"Software\\Maker\\Product\\main", "", win::kRegExpandSz, std::string("%X%\0", 4)},
        {L"Software\\Maker\\Product\\voice", "List", win::kRegMultiSz, std::string("a\0b\0\0", 5)},
        {L"Software\\Maker\\Product", "Qword", win::kRegQword,
         std::string("\1\2\3\4\5\6\7\x08", 8)},
        {L"Software\\Maker\\Common\\v1_font", "\x82\xa0", win::kRegNone, std::string(200, '\xff')},
        {L"Software\\Maker\\Product\\main", "Odd", 0x12345678, "x"},
    };
    for (const auto& c : cases) ASSERT_EQ(Set(c.path, c.name, c.type, c.data), 0) << c.name;

    // Drops the tree in memory, so the queries below have to load the file.
    win::ResetRegistryStoreForTesting();
    for (const auto& c : cases) {
        win::Dword type = 0;
        EXPECT_EQ(Get(c.path, c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // This key was only made as a parent on the way to deeper ones and no value was set in it. It
    // must open after the reload, so keys without values are saved as well.
    RegistryKey key = 0;
    EXPECT_EQ(
        win::RegOpenKey(win::kHkeyCurrentUser, L"Software\\Maker", RegistryAccess::kRead, &key), 0);
    win::RegCloseKey(key);

    // A deletion survives as well.
    ASSERT_EQ(win::RegOpenKey(win::kHkeyCurrentUser, L"Software\\Maker\\Product\\main",
                              RegistryAccess::kAllAccess, &key),
              0);
    // The name is matched without regard to case, so "TEXT" deletes "Text" and the second deletion
    // finds nothing.
    EXPECT_EQ(win::RegDeleteValue(key, "TEXT"), 0);
    EXPECT_EQ(win::RegDeleteValue(key, "Text"), static_cast<win::Long>(win::kErrorFileNotFound));
    win::RegCloseKey(key);
    win::ResetRegistryStoreForTesting();
    EXPECT_EQ(Get(L"Software\\Maker\\Product\\main", "Text"), "error 2");
    // The neighbouring value in the same key is untouched by the deletion.
    EXPECT_EQ(Get(L"Software\\Maker\\Product\\main", "Dword"), cases[0].data);
}

// A write whose save fails must leave three things as they were: the file, the tree in memory and
// what a restarted process loads.
TEST_F(RegistryTest, InterruptedWriteLeavesTheOldStore) {
    ASSERT_EQ(Set(L"Software\\Maker", "Account", win::kRegBinary, "old"), 0);
    const auto before = ReadFile(win::RegistryStorePath());

    int faults = 0;
    // The hook runs during each save, and the error it returns makes that save fail. It captures a
    // local by reference, so it must be gone before the test returns; the reset further down
    // removes it.
    win::SetRegistryWriteFaultForTesting([&] {
        ++faults;
        return win::kErrorAccessDenied;
    });
    EXPECT_EQ(Set(L"Software\\Maker", "Account", win::kRegBinary, "new"),
              static_cast<win::Long>(win::kErrorAccessDenied));
    // This one needs a new key as well as a new value. The error must come back from whichever
    // step saves, and the key must not remain in memory half made.
    EXPECT_EQ(Set(L"Software\\Maker\\Fresh", "Other", win::kRegBinary, "new"),
              static_cast<win::Long>(win::kErrorAccessDenied));
    // One attempted save for each of the two calls: a failed creation is not followed by an
    // attempt to write the value.
    EXPECT_EQ(faults, 2);
    EXPECT_EQ(ReadFile(win::RegistryStorePath()), before);
    // Memory was not changed either.
    EXPECT_EQ(Get(L"Software\\Maker", "Account"), "old");
    EXPECT_EQ(Get(L"Software\\Maker\\Fresh", "Other"), "error 2");

    // A restarted process sees the old store, and its next write succeeds over
    // the temporary file the interrupted one left behind.
    win::ResetRegistryStoreForTesting();
    EXPECT_EQ(Get(L"Software\\Maker", "Account"), "old");
    // Succeeds because the reset also removed the failing hook.
    ASSERT_EQ(Set(L"Software\\Maker", "Account", win::kRegBinary, "new"), 0);
    win::ResetRegistryStoreForTesting();
    EXPECT_EQ(Get(L"Software\\Maker", "Account"), "new");
}

// While a batch object lives, writes change memory only, and the end of the outermost one saves
// them together. Here 20 values cost one save instead of at least 20.
TEST_F(RegistryTest, BatchOfWritesIsOneSaveAndReadsBackAfterReload) {
    ASSERT_EQ(Set(L"Software\\Maker", "Kept", win::kRegBinary, "before"), 0);
    int saves = 0;
    // Returning success lets the save go on, so this hook only counts. It is installed after the
    // first value was written, which keeps that save out of the count.
    win::SetRegistryWriteFaultForTesting([&] {
        ++saves;
        return win::kErrorSuccess;
    });
    constexpr int kWrites = 20;
    {
        const win::RegistryWriteBatch batch;
        {
            // A nested batch closing does not save yet.
            const win::RegistryWriteBatch inner;
            ASSERT_EQ(Set(L"Software\\Maker\\main", "Value0", win::kRegBinary, "0"), 0);
        }
        // Starts at 1 because Value0 was written inside the nested batch.
        for (int i = 1; i < kWrites; ++i) {
            const std::string name = "Value" + std::to_string(i);
            ASSERT_EQ(
                Set(L"Software\\Maker\\main", name.c_str(), win::kRegBinary, std::to_string(i)), 0);
        }
        // Changes are visible at once, before any save.
        EXPECT_EQ(Get(L"Software\\Maker\\main", "Value7"), "7");
        // Neither the nested batch's end nor any of the writes has saved yet.
        EXPECT_EQ(saves, 0);
    }
    // The outer batch has just ended and saved once for all its changes.
    EXPECT_EQ(saves, 1);
    {
        // A batch without changes writes nothing.
        const win::RegistryWriteBatch batch;
        EXPECT_EQ(Get(L"Software\\Maker", "Kept"), "before");
    }
    EXPECT_EQ(saves, 1);

    win::ResetRegistryStoreForTesting();
    // The value from before the batch must still be there, since each save writes the whole store
    // and not only the changes.
    EXPECT_EQ(Get(L"Software\\Maker", "Kept"), "before");
    for (int i = 0; i < kWrites; ++i) {
        const std::string name = "Value" + std::to_string(i);
        EXPECT_EQ(Get(L"Software\\Maker\\main", name.c_str()), std::to_string(i)) << name;
    }
}

// Inside a batch the file lags behind memory. If the process ends before the save completes, the
// file must hold exactly the state from before the batch, never a part of it.
TEST_F(RegistryTest, CrashBeforeTheBatchIsSavedKeepsTheStoreBeforeIt) {
    ASSERT_EQ(Set(L"Software\\Maker", "Kept", win::kRegBinary, "before"), 0);
    ASSERT_EQ(Set(L"Software\\Maker", "Changed", win::kRegBinary, "old"), 0);
    const auto before = ReadFile(win::RegistryStorePath());
    {
        const win::RegistryWriteBatch batch;
        ASSERT_EQ(Set(L"Software\\Maker", "Changed", win::kRegBinary, "new"), 0);
        ASSERT_EQ(Set(L"Software\\Maker\\Fresh", "Added", win::kRegBinary, "new"), 0);
        // The writes succeeded in memory, yet the file has not changed by a single byte.
        EXPECT_EQ(ReadFile(win::RegistryStorePath()), before);
        // The save is cut off between the temporary file and the rename.
        win::SetRegistryWriteFaultForTesting([] { return win::kErrorAccessDenied; });
        // An explicit flush reports the failure to its caller, which the end of a batch cannot do
        // because a destructor returns nothing.
        EXPECT_EQ(win::FlushRegistryStore(), win::kErrorAccessDenied);
        EXPECT_EQ(ReadFile(win::RegistryStorePath()), before);
        // The process dies here: the batch's changes never reach the file.
        win::ResetRegistryStoreForTesting();
    }
    // The batch object ended after the reset and must have found nothing left to save. Otherwise
    // its changes would show up in these reads.
    EXPECT_EQ(Get(L"Software\\Maker", "Kept"), "before");
    EXPECT_EQ(Get(L"Software\\Maker", "Changed"), "old");
    EXPECT_EQ(Get(L"Software\\Maker\\Fresh", "Added"), "error 2");
}

// A flush is the way to make changes durable in the middle of a batch without ending it.
TEST_F(RegistryTest, FlushInsideABatchSavesAndTheRestFollowsAtItsEnd) {
    int saves = 0;
    win::SetRegistryWriteFaultForTesting([&] {
        ++saves;
        return win::kErrorSuccess;
    });
    {
        const win::RegistryWriteBatch batch;
        ASSERT_EQ(Set(L"Software\\Maker", "Mark", win::kRegDword, "1111"), 0);
        EXPECT_EQ(win::FlushRegistryStore(), win::kErrorSuccess);
        EXPECT_EQ(saves, 1);
        // Nothing has changed since the last save, so the flush succeeds without writing and the
        // count stays at 1.
        EXPECT_EQ(win::FlushRegistryStore(), win::kErrorSuccess);
        EXPECT_EQ(saves, 1);
        // A change after the flush is pending again and is written by the batch's end, which makes
        // the second save.
        ASSERT_EQ(Set(L"Software\\Maker", "Later", win::kRegDword, "2222"), 0);
    }
    EXPECT_EQ(saves, 2);
    win::ResetRegistryStoreForTesting();
    EXPECT_EQ(Get(L"Software\\Maker", "Mark"), "1111");
    EXPECT_EQ(Get(L"Software\\Maker", "Later"), "2222");
}

TEST_F(RegistryTest, StoreFileIsPrivateToTheUser) {
    // With the process mask cleared, the mode found below is the one the store itself asks for.
    // Under a usual mask, a file created with wider rights could still end up looking private.
    const mode_t old_mask = umask(0);
    // The result is checked only after the mask is restored, because a failing ASSERT returns at
    // once and would leave the whole process with a mask of 0.
    const win::Long result = Set(L"Software\\Maker", "Account", win::kRegBinary, "zipped");
    umask(old_mask);
    ASSERT_EQ(result, 0);
    struct stat info {};
    ASSERT_EQ(stat(win::RegistryStorePath().c_str(), &info), 0);
    // The mask 0777 cuts off the file type bits, so only the permissions are compared: read and
    // write for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::filesystem::path temp = win::RegistryStorePath();
    temp += ".tmp";
    // The finished save has renamed its temporary file over the store, so none is left.
    EXPECT_FALSE(std::filesystem::exists(temp));
}

// Each case damages the file in one way. A damaged store must read as empty, be kept byte for byte
// beside the new one, and not prevent later writes.
TEST_F(RegistryTest, BrokenStoreReadsEmptyAndIsKeptAsBad) {
    ASSERT_EQ(Set(L"Software\\Maker", "Account", win::kRegBinary, "good"), 0);
    const auto good = ReadFile(win::RegistryStorePath());
    auto wrong_version = good;
    // The bytes changed here and below belong to the version and to the key count, as the case
    // labels say. The enlarged count claims more keys than the file has room for.
    wrong_version[4] = 9;
    auto long_count = good;
    long_count[8] = 0xff;
    const std::vector<std::pair<const char*, std::vector<win::Byte>>> cases = {
        {"empty", {}},
        {"truncated", std::vector<win::Byte>(good.begin(), good.end() - 1)},
        {"trailing",
         [&] {
             // One byte too many is as wrong as one too few: the contents must end exactly where
             // the file does.
             auto bytes = good;
             bytes.push_back(0);
             return bytes;
         }()},
        {"garbage", std::vector<win::Byte>(300, 0xA5)},
        {"wrong version", wrong_version},
        {"key count past the end", long_count},
    };
    std::filesystem::path bad = win::RegistryStorePath();
    bad += ".bad";
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        WriteFile(win::RegistryStorePath(), bytes);
        // Without the reset the store would go on answering from memory and never look at the
        // damaged file.
        win::ResetRegistryStoreForTesting();
        EXPECT_EQ(Get(L"Software\\Maker", "Account"), "error 2");
        EXPECT_EQ(ReadFile(bad), bytes);
        // The first write after the damage makes a new store, which the next reset proves to be
        // readable.
        ASSERT_EQ(Set(L"Software\\Maker", "Account", win::kRegBinary, "again"), 0);
        win::ResetRegistryStoreForTesting();
        EXPECT_EQ(Get(L"Software\\Maker", "Account"), "again");
        // Frees the name for the next case. A copy left here would push the next one to a numbered
        // name, and the comparison would read the wrong file.
        std::filesystem::remove(bad);
    }
}

// Two broken stores in two sessions leave two copies, the older untouched.
TEST_F(RegistryTest, EveryBadCopyIsKeptUnderItsOwnName) {
    // The first copy gets ".bad" and the next one ".bad.1". These names hold only if no copy is
    // present at the start.
    std::filesystem::path bad = win::RegistryStorePath();
    bad += ".bad";
    std::filesystem::path second = bad;
    second += ".1";
    const std::vector<win::Byte> first_garbage(40, 0x5A);
    const std::vector<win::Byte> second_garbage(30, 0xA5);
    WriteFile(win::RegistryStorePath(), first_garbage);
    // This first access loads the garbage, moves it aside and then writes a fresh store in its
    // place.
    ASSERT_EQ(Set(L"Software\\Maker", "Account", win::kRegBinary, "new"), 0);
    // The two contents differ in length and in fill byte, so a copy that was overwritten or
    // swapped cannot go unnoticed.
    WriteFile(win::RegistryStorePath(), second_garbage);
    win::ResetRegistryStoreForTesting();
    EXPECT_EQ(Get(L"Software\\Maker", "Account"), "error 2");
    EXPECT_EQ(ReadFile(bad), first_garbage);
    EXPECT_EQ(ReadFile(second), second_garbage);
}

// Keeps the reported lines in the order they arrive. The argument is only a view, so its text is
// copied into a string of its own.
class RecordingReport final : public win::RegistryStoreReport {
public:
    void StoreProblem(std::wstring_view line) override { lines.emplace_back(line); }
    std::vector<std::wstring> lines;
};

// Settings that are not read or not saved are told, each problem once per
// session: a broken file, a folder in the file's place, a store that cannot
// be written (no permission, a full disk). Lines met before the report was
// registered come with it.
TEST_F(RegistryTest, StoreProblemsAreReportedOncePerSession) {
    // The messages name the file in the wide path form of this layer, so the host path is
    // converted before the expected lines are put together.
    const std::wstring store = win::FromHostPath(win::RegistryStorePath());
    const std::wstring quoted = L"\"" + store + L"\"";
    struct Case {
        const char* what;
        // Puts the store's place on disk into the state to be tested. It is a plain function
        // pointer, so the lambdas cannot capture and ask for the path themselves.
        void (*prepare)();
        // Error the write hook returns; success means that no hook is installed.
        win::Dword fault;
        std::vector<std::wstring> expected;
    };
    // The order of the expected lines matters. In the folder case the store's path is itself a
    // folder that is not empty, so reading, keeping a copy and saving each fail without a hook,
    // and each tells its own line. In the last two cases nothing is there to read, so only the
    // write is reported, with the hook's own error number.
    const Case cases[] = {
        {"broken file",
         [] { WriteFile(win::RegistryStorePath(), std::vector<win::Byte>(40, 0x5A)); },
         win::kErrorSuccess,
         {L"RegistryStore:read: error. 11 " + quoted,
          L"RegistryStore: the unreadable store is kept as \"" + store + L".bad\""}},
        {"a folder",
         [] { std::filesystem::create_directories(win::RegistryStorePath() / "inside"); },
         win::kErrorSuccess,
         {L"RegistryStore:read: error. 87 " + quoted,
          L"RegistryStore:copy: error. 87 \"" + store + L".bad\"",
          L"RegistryStore:write: error. 5 " + quoted}},
        {"not writable",
         [] {},
         win::kErrorAccessDenied,
         {L"RegistryStore:write: error. 5 " + quoted}},
        {"disk full", [] {}, win::kErrorDiskFull, {L"RegistryStore:write: error. 112 " + quoted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the folder completely, so copies and stores of the previous case cannot change
        // the names or lines of this one.
        std::filesystem::remove_all(win::RegistryStorePath().parent_path());
        std::filesystem::create_directories(win::RegistryStorePath().parent_path());
        // Begins a new session. Otherwise a problem already told in the previous case would be
        // kept quiet.
        win::ResetRegistryStoreForTesting();
        c.prepare();
        // Loads the store while no report is registered. Lines about reading must therefore be
        // held back and handed over when the report is set.
        EXPECT_EQ(Get(L"Software\\Maker", "Account"), "error 2");
        RecordingReport report;
        win::SetRegistryStoreReport(&report);
        if (c.fault != win::kErrorSuccess) {
            win::SetRegistryWriteFaultForTesting([fault = c.fault] { return fault; });
        }
        // A write can succeed only without a hook and where the path is no folder. That case is
        // the one with three expected lines: 2 lines for the broken file give true, 3 for the
        // folder give false.
        const bool writes = c.fault == win::kErrorSuccess && c.expected.size() < 3;
        // The second round repeats the same failure, which must not add a second line.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Set(L"Software\\Maker", "Account", win::kRegBinary, "new") == 0, writes);
        }
        EXPECT_EQ(report.lines, c.expected);
        // The report is a local object, so the store has to let go of it before it is destroyed.
        win::SetRegistryStoreReport(nullptr);
    }
}

// Works on the format directly, without a file. No shortened form may be taken for a complete
// store, wherever the cut falls.
TEST_F(RegistryTest, EveryPrefixOfAStoreIsRejected) {
    win::RegistryTree tree;
    // Keys and value names are indexed by their lower-case form, while the spelling to show is
    // kept inside the entry. The second name lies beyond the 16-bit range, so its conversion is
    // tested too.
    tree[L"software\\maker"] = {
        L"Software\\Maker",
        {{L"a", {L"A", win::kRegSz, {'x', 0}}}, {L"\U0001F600", {L"\U0001F600", 3, {}}}}};
    tree[L""] = {L"", {}};
    const auto bytes = win::SerializeRegistryStore(tree);
    win::RegistryTree read;
    ASSERT_TRUE(win::ParseRegistryStore(bytes, &read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[L"software\\maker"].path, L"Software\\Maker");
    EXPECT_EQ(read[L"software\\maker"].values[L"a"].data, (std::vector<win::Byte>{'x', 0}));
    EXPECT_EQ(read[L"software\\maker"].values[L"\U0001F600"].name, L"\U0001F600");
    // Goes through every length from 0 to one less than the whole. The tree still holds two keys
    // when the loop starts, so the first round also shows that a failed parse empties its output.
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(win::ParseRegistryStore(std::span(bytes.data(), length), &read)) << length;
        EXPECT_TRUE(read.empty());
    }
}

// Four threads write ten values each into one key. All 40 must be in the file, so no save may be
// based on a state that lacks another thread's change.
TEST_F(RegistryTest, WritesFromSeveralThreadsAllLand) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop goes on changing it while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
                // The name doubles as the data, so a value stored under a wrong name would show
                // when it is read back.
                Set(L"Software\\Maker\\main", name.c_str(), win::kRegBinary, name);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Runs only after all threads are joined. Reading from the file then reveals a write that
    // reached memory but was lost in a save.
    win::ResetRegistryStoreForTesting();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(Get(L"Software\\Maker\\main", name.c_str()), name);
        }
    }
}

}  // namespace
