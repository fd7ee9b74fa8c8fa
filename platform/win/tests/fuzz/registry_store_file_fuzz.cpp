// Fuzzes the settings store's file handling through the registry calls: any
// bytes are put down as the store file, loaded as a fresh process would, and
// every value the file holds is queried. Then one value is set, which keeps a
// copy of an unreadable file and rewrites the store; loaded again, the store
// must hold the new value and every value it could read before.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"
#include "platform/win/registry_store.h"
#include "tests/support/fuzz_temp_folder.h"

namespace {

// Only so many keys and values are queried per input, to keep runs fast.
constexpr std::size_t kMaxKeys = 16;
constexpr std::size_t kMaxValues = 16;

struct Readable {
    std::wstring key_path;
    std::string name;
    win::Dword type;
    std::vector<win::Byte> data;
};

// SOLVENK_HOME for the store, set before the store's first use.
const std::filesystem::path& Home() {
    static const solvenk::testing::FuzzTempFolder home("store-fuzz");
    static const bool ready = [] {
        setenv("SOLVENK_HOME", home.path().c_str(), 1);
        win::SetDebugOutputSink([](std::wstring_view) {});
        return true;
    }();
    (void)ready;
    return home.path();
}

// The key path as the registry calls take it: no empty components.
bool Reachable(const std::wstring& path) {
    return path.empty() || (path.front() != L'\\' && path.back() != L'\\' &&
                            path.find(L"\\\\") == std::wstring::npos);
}

// The value name in code page 932, when it converts back to the same name.
bool NarrowName(const std::wstring& wide, std::string* narrow) {
    narrow->clear();
    if (wide.empty()) return true;
    if (wide.find(L'\0') != std::wstring::npos) return false;
    const int length = static_cast<int>(wide.size());
    const int size =
        win::WideToMultiByte(win::kCodePageThreadAnsi, wide.data(), length, nullptr, 0);
    if (size <= 0) return false;
    narrow->resize(static_cast<std::size_t>(size));
    win::WideToMultiByte(win::kCodePageThreadAnsi, wide.data(), length, narrow->data(), size);
    if (narrow->find('\0') != std::string::npos) return false;
    std::wstring back(static_cast<std::size_t>(size) + 1, L'\0');
    const int got = win::MultiByteToWide(win::kCodePageThreadAnsi, narrow->data(), size,
                                         back.data(), static_cast<int>(back.size()));
    back.resize(static_cast<std::size_t>(std::max(got, 0)));
    return back == wide;
}

// Queries the value three ways (size only, exact buffer, short buffer) and
// checks each answer against `value`.
void CheckValue(const Readable& value) {
    win::RegistryKey key = 0;
    if (win::RegOpenKey(win::kHkeyCurrentUser, value.key_path, win::RegistryAccess::kRead, &key) !=
        win::kErrorSuccess) {
        __builtin_trap();
    }
    const char* name = value.name.c_str();
    win::Dword type = 0, size = 0;
    if (win::RegQueryValue(key, name, &type, nullptr, &size) != win::kErrorSuccess ||
        type != value.type || size != value.data.size()) {
        __builtin_trap();
    }
    std::vector<win::Byte> exact(value.data.size());
    size = win::Dword(exact.size());
    if (win::RegQueryValue(key, name, &type, exact.data(), &size) != win::kErrorSuccess ||
        exact != value.data) {
        __builtin_trap();
    }
    if (!value.data.empty()) {
        // One byte short; never a null buffer, which asks for the size only.
        std::vector<win::Byte> shorter(value.data.size());
        size = win::Dword(shorter.size() - 1);
        if (win::RegQueryValue(key, name, &type, shorter.data(), &size) != win::kErrorMoreData ||
            size != value.data.size()) {
            __builtin_trap();
        }
    }
    win::RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& home = Home();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home, error))
        std::filesystem::remove_all(entry.path(), error);
    const std::filesystem::path store = win::RegistryStorePath();
    std::ofstream(store, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    win::ResetRegistryStoreForTesting();

    win::RegistryTree tree;
    win::ParseRegistryStore(std::span(data, size), &tree);
    std::vector<Readable> readable;
    std::size_t keys = 0;
    for (const auto& [folded, record] : tree) {
        if (++keys > kMaxKeys) break;
        if (!Reachable(record.path)) continue;
        std::size_t values = 0;
        for (const auto& [folded_name, value] : record.values) {
            if (++values > kMaxValues) break;
            Readable r{record.path, {}, value.type, value.data};
            if (NarrowName(value.name, &r.name)) readable.push_back(std::move(r));
        }
    }
    for (const Readable& value : readable) CheckValue(value);

    // A change rewrites the whole store; what was read must survive it.
    win::RegistryKey key = 0;
    const Readable added{L"Fuzz\\Added", "Value", 4, {1, 2, 3, 4}};
    if (win::RegCreateKey(win::kHkeyCurrentUser, added.key_path, win::RegistryAccess::kAllAccess,
                          &key) != win::kErrorSuccess ||
        win::RegSetValue(key, added.name.c_str(), added.type, added.data.data(),
                         win::Dword(added.data.size())) != win::kErrorSuccess) {
        __builtin_trap();
    }
    win::RegCloseKey(key);
    win::ResetRegistryStoreForTesting();
    CheckValue(added);
    for (const Readable& value : readable) {
        // The added key's own values may have been replaced.
        if (win::FoldRegistryName(value.key_path) != win::FoldRegistryName(added.key_path))
            CheckValue(value);
    }
    return 0;
}
