// The part of a master table object that the data library drives: its data
// name, lock, container flag, record size and loaded state, and its two
// operations (load its records, release them). The game data derives its
// tables from it and decodes the records.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "vlib/fld_load.h"

class fld_t {
public:
    // `name` is the data name (the file "data\<name>", ".dat" by default);
    // `container` says whether the file is an FLD0/FLD1 container;
    // `record_size` is the size of the table type's records in the file.
    fld_t(std::string name, bool container, std::uint32_t record_size)
        : name_(std::move(name)), container_(container), record_size_(record_size) {}
    virtual ~fld_t() = default;
    fld_t(const fld_t&) = delete;
    fld_t& operator=(const fld_t&) = delete;

    const std::string& name() const { return name_; }
    bool container() const { return container_; }
    std::uint32_t record_size() const { return record_size_; }
    std::mutex& lock() { return lock_; }
    // True before the first load and after an unload.
    bool not_loaded() const { return !loaded_.load(std::memory_order_acquire); }

    // Loads the records under the table's lock unless they are loaded. Once
    // loaded, a call reads one flag and takes no lock; while another thread
    // loads, the caller waits on the lock. A load that found no records is
    // not tried again until an unload.
    void ensure_loaded() {
        if (!loaded_.load(std::memory_order_acquire)) load_locked();
    }

    // The loaded records (both null when there are none).
    const std::uint8_t* records_begin() const { return table_ ? table_->begin : nullptr; }
    const std::uint8_t* records_end() const { return table_ ? table_->end : nullptr; }

    // Shared ownership of the loaded records: views into them stay valid for
    // as long as the holder keeps this, even past an unload (the next use
    // then loads a fresh copy). Empty while nothing is loaded.
    std::shared_ptr<const void> hold() const { return table_; }
    // The same for a view into one record: empty unless `record` lies among
    // the records loaded now (a view taken before an unload, or of bytes of
    // some other source, is not this table's to keep).
    // The loaded flag is read first: while another thread loads, the records
    // are not there to be held.
    std::shared_ptr<const void> hold_of(const std::uint8_t* record) const {
        if (not_loaded()) return nullptr;
        // std::less orders pointers into different buffers too.
        const std::less<const std::uint8_t*> before;
        if (!table_ || before(record, table_->begin) || !before(record, table_->end))
            return nullptr;
        return table_;
    }

protected:
    // Reads the records through vdl_load_table and keeps them.
    virtual void load();
    // Frees the records and clears their range.
    virtual void release();

    // The loaded records as writable bytes, for loaders that sort or adjust
    // them in memory after fld_t::load (the file is never written back).
    // Both null when there are none.
    std::uint8_t* writable_records_begin();
    std::uint8_t* writable_records_end() {
        return writable_records_begin() + (records_end() - records_begin());
    }

private:
    friend void fld_unload(fld_t& table);
    void load_locked();

    std::string name_;
    std::mutex lock_;
    bool container_;
    std::uint32_t record_size_;
    std::atomic<bool> loaded_ = false;
    // Null while unloaded; shared with the holders of hold().
    std::shared_ptr<vdl_table_t> table_;
};

// Releases a loaded table's records once, under its lock; the next use loads
// them again. An unloaded table is left alone.
void fld_unload(fld_t& table);
