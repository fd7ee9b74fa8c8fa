// A fresh folder under the system's temporary folder for benchmarks that
// write save files, removed with everything in it at the end.
#pragma once

#include <string>

#include "bench/support/temp_home.h"
#include "platform/win/folders.h"

class SaveFolder {
public:
    // A file in the folder, as a system path.
    std::wstring Target() const { return win::FromHostPath(folder_.path() / "save001.dat"); }

private:
    TempFolder folder_{"save-bench"};
};
