// Loading and unloading master tables under their own lock.
#include "vlib/fld_table.h"

void fld_t::ensure_loaded() {
    std::lock_guard guard(lock_);
    if (!not_loaded_) return;
    load();
    not_loaded_ = false;
}

void fld_t::load() {
    table_ = vdl_load_table(name_.c_str(), container_, record_size_);
}

void fld_t::release() {
    table_ = vdl_table_t{};
}

void fld_unload(fld_t& table) {
    std::lock_guard guard(table.lock_);
    if (table.not_loaded_) return;
    table.not_loaded_ = true;
    table.release();
}
