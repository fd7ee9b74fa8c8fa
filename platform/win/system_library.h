// The system's loadable modules. There are no Windows DLLs here: the table
// holds stand-in modules by file name, each with named entry points, loadable
// only from the system directory. Built in are "kernel32.dll" (with
// "SetDllDirectoryA"), "mlang.dll" (the fallback code-page converter) and
// "d3d9.dll" (without the Direct3D-12-layered entry point). Tests register and
// remove modules to reach the branches where a module or an entry is absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

inline constexpr Dword kErrorModNotFound = 126;
inline constexpr Dword kErrorProcNotFound = 127;

// An entry point; callers cast it back to the entry's own function type.
using FarProc = void (*)();

template <class Function>
FarProc ToFarProc(Function* function) {
    return reinterpret_cast<FarProc>(function);
}

struct ModuleEntry {
    std::string name;  // exact, case-sensitive
    FarProc proc;
};

// A loaded module; it stays valid until its last FreeLibrary, even when the
// module is removed from the table meanwhile.
struct Module;
using Hmodule = Module*;

// Writes the system directory ("C:\Windows\system32", code page 932) and its
// terminator into `buffer`. Returns its length, or the size needed with the
// terminator when `size` is too small.
Uint GetSystemDirectoryA(char* buffer, Uint size);

// Loads the module at the full path `path`. Only stand-in modules in the
// system directory load (names compare case-insensitively); anything else
// fails with kErrorModNotFound, since no host libraries are loaded. A null or
// empty path fails with kErrorInvalidParameter. Each load takes a reference.
Hmodule LoadLibraryA(const char* path);

// The entry `name` of a loaded module, or null with kErrorProcNotFound
// (kErrorInvalidHandle for a module that is not loaded).
FarProc GetProcAddress(Hmodule module, const char* name);

// Gives back one reference; the last one unloads the module.
Bool FreeLibrary(Hmodule module);

// Kernel32's "SetDllDirectoryA": sets the folder searched for modules
// before the others (null restores the default order, "" removes the current
// folder from it). Always succeeds.
Bool SetDllDirectoryA(const char* path);

// What SetDllDirectoryA last set: nothing when it was never called or was
// called with null.
std::optional<std::string> DllDirectory();

// Adds (or replaces) the module `file_name` in the system directory.
void RegisterSystemModule(std::string_view file_name, std::vector<ModuleEntry> entries);
// Removes the module `file_name`; handles already loaded stay valid.
void UnregisterSystemModule(std::string_view file_name);

// Restores the built-in modules and forgets the DLL folder. Handles loaded
// before stay valid.
void ResetSystemModulesForTesting();

}  // namespace win
