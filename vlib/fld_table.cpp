// Loading and unloading master tables under their own lock.
#include "vlib/fld_table.h"

// Loads and releases records under the table's lock; the flag is checked again there because
// another thread may have finished loading meanwhile.
void fld_t::load_locked() {
    std::lock_guard guard(lock_);
    if (loaded_.load(std::memory_order_relaxed)) return;
    load();
    loaded_.store(true, std::memory_order_release);
}

void fld_t::load() {
    table_ = std::make_shared<vdl_table_t>(vdl_load_table(name_.c_str(), container_, record_size_));
}

std::uint8_t* fld_t::writable_records_begin() {
    if (!table_ || table_->begin == nullptr) return nullptr;
    // Rebuilds the const pointer as a writable one from its offset in the buffer.
    return table_->buffer.data() + (table_->begin - table_->buffer.data());
}

void fld_t::release() {
    table_.reset();
}

void fld_unload(fld_t& table) {
    std::lock_guard guard(table.lock_);
    if (!table.loaded_.load(std::memory_order_relaxed)) return;
    table.loaded_.store(false, std::memory_order_release);
    table.release();
}
