// Loading of system libraries: only from the system directory, never through
// the library search path, with the modules the runtime needs kept loaded for
// the life of the process.
#pragma once

#include "platform/win/system_library.h"
#include "platform/win/types.h"

// Loads `name` (a file name in code page 932) from the system directory.
// Returns null for a null or empty name (last error ERROR_BAD_ARGUMENTS) or
// when the module cannot be loaded (the last error tells why). The caller
// frees the handle with win::FreeLibrary. Logs nothing.
win::Hmodule load_system_library(const char* name);

// "kernel32.dll" and "mlang.dll" from the system directory, loaded on the
// first request and kept until exit; null when the module cannot be loaded.
win::Hmodule kernel32_module();
win::Hmodule mlang_module();

// Calls "SetDllDirectoryA", looked up in kernel32 at call time, and returns
// its result; 0 when kernel32 lacks it.
win::Bool set_dll_directory(const char* path);

// Frees the kept modules, so that the next request loads them again from
// the current module table. Tests only.
void reset_system_libraries_for_testing();
