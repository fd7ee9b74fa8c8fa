// The table of stand-in modules and the loaded-module references.
#include "platform/win/system_library.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/last_error.h"
#include "platform/win/mlang.h"

namespace win {

// Emulates the loading of system libraries with a table of in-process modules, each a file name
// and a list of named functions; no library file is opened. One shared Table, guarded by its
// mutex, holds the registered modules and the references taken on them. LoadLibraryA finds a
// registered module by its path and hands out its address as the handle; GetProcAddress and
// FreeLibrary accept that handle only while it has references.
struct Module {
    std::string file_name;
    std::vector<ModuleEntry> entries;
};

namespace {

constexpr char kSystemDirectory[] = "C:\\Windows\\system32";

// Lower-cases ASCII letters only: the names are ASCII, and lower-casing the
// bytes of a code-page 932 text any further would break its second bytes.
std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

struct Table {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Module>> modules;             // by folded file name
    // The shared_ptr beside the count keeps a loaded module alive after it is unregistered or
    // replaced, so its handle stays good until the last FreeLibrary.
    std::map<Module*, std::pair<std::shared_ptr<Module>, int>> loaded;  // references
    std::optional<std::string> dll_directory;

    void AddBuiltIns() {
        Add("kernel32.dll", {{"SetDllDirectoryA", ToFarProc(&SetDllDirectoryA)}});
        Add("mlang.dll",
            {{"ConvertINetMultiByteToUnicode", ToFarProc(&ConvertINetMultiByteToUnicode)},
             {"ConvertINetUnicodeToMultiByte", ToFarProc(&ConvertINetUnicodeToMultiByte)}});
        // The device layer creates its objects directly; the module is here so
        // that probes for the Direct3D-12-layered entry point find it absent.
        Add("d3d9.dll", {});
    }

    // Takes no lock: callers hold the mutex, except while the table is being created. A name
    // already present gets a new Module.
    void Add(std::string_view file_name, std::vector<ModuleEntry> entries) {
        modules[FoldCase(file_name)] =
            std::make_shared<Module>(Module{std::string(file_name), std::move(entries)});
    }
};

Table& GetTable() {
    // Never destroyed: modules may be used while other statics are destroyed.
    static Table* table = [] {
        auto* created = new Table;
        created->AddBuiltIns();
        return created;
    }();
    return *table;
}

}  // namespace

Uint GetSystemDirectoryA(char* buffer, Uint size) {
    const Uint length = sizeof(kSystemDirectory) - 1;
    // The path has 19 characters: a size of 19 writes nothing and returns 20, the room needed with
    // the terminator; a size of 20 succeeds and returns 19.
    if (buffer == nullptr || size <= length) return length + 1;
    std::memcpy(buffer, kSystemDirectory, length + 1);
    return length;
}

Hmodule LoadLibraryA(const char* path) {
    if (path == nullptr || *path == '\0') {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    const std::string_view full(path);
    const size_t slash = full.find_last_of("\\/");
    // A bare file name leaves the folder empty, which fails the comparison below: only a full path
    // into the system directory loads.
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : full.substr(0, slash);
    const std::string_view file_name =
        slash == std::string_view::npos ? full : full.substr(slash + 1);

    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    auto it = table.modules.find(FoldCase(file_name));
    if (FoldCase(folder) != FoldCase(kSystemDirectory) || it == table.modules.end()) {
        SetLastError(kErrorModNotFound);
        return nullptr;
    }
    // The first load creates the entry with a count of 0; later loads raise the count of the same
    // handle.
    auto& reference = table.loaded[it->second.get()];
    reference.first = it->second;
    ++reference.second;
    return it->second.get();
}

FarProc GetProcAddress(Hmodule module, const char* name) {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    // The handle is looked up before it is dereferenced, so one already fully freed is refused.
    if (module == nullptr || !table.loaded.contains(module)) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    if (name != nullptr) {
        for (const ModuleEntry& entry : module->entries) {
            // Unlike file names, entry names must match in case.
            if (entry.name == name) return entry.proc;
        }
    }
    SetLastError(kErrorProcNotFound);
    return nullptr;
}

Bool FreeLibrary(Hmodule module) {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    auto it = table.loaded.find(module);
    if (it == table.loaded.end()) {
        SetLastError(kErrorInvalidHandle);
        return 0;
    }
    // Erasing at 0 destroys the module only if `modules` no longer holds it either.
    if (--it->second.second == 0) table.loaded.erase(it);
    return 1;
}

Bool SetDllDirectoryA(const char* path) {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    if (path == nullptr) {
        table.dll_directory.reset();
    } else {
        // An empty string is stored as a value, distinct from the null that clears it.
        table.dll_directory = path;
    }
    return 1;
}

std::optional<std::string> DllDirectory() {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    return table.dll_directory;
}

void RegisterSystemModule(std::string_view file_name, std::vector<ModuleEntry> entries) {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    table.Add(file_name, std::move(entries));
}

void UnregisterSystemModule(std::string_view file_name) {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    table.modules.erase(FoldCase(file_name));
}

void ResetSystemModulesForTesting() {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    // `loaded` is left alone: handles taken earlier still work, though a new load returns a
    // different module.
    table.modules.clear();
    table.AddBuiltIns();
    table.dll_directory.reset();
}

}  // namespace win
