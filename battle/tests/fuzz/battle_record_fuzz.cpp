// Fuzz target: any bytes held as a loaded game's battle record and rebuilt
// by the restore, which must answer without a crash or a sanitizer report,
// and take the bytes in every case. The battle is released again after
// each input.
#include <cstddef>
#include <cstdint>

#include "battle/system/battle_restore.h"
#include "battle/system/lifecycle.h"
#include "core/log.h"
#include "data/save/data_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;  // tables absent from the run log a line each; keep it quiet
    vessik::data::sections().battle.assign(data, data + size);
    vessik::battle::BTL_RestoreData();
    if (vessik::battle::BTL_HasRestore()) __builtin_trap();
    vessik::battle::_BTL_Release();
    return 0;
}
