// The part of a master table object that the data library drives: its data
// name, lock, container flag, record size and loaded state, and its two
// operations (load its records, release them). The game data derives its
// tables from it and decodes the records.
#pragma once

#include <cstdint>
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
    bool not_loaded() const { return not_loaded_; }

    // Loads the records under the table's lock unless they are loaded.
    void ensure_loaded();

    // The loaded records (both null when there are none).
    const std::uint8_t* records_begin() const { return table_.begin; }
    const std::uint8_t* records_end() const { return table_.end; }

protected:
    // Reads the records through vdl_load_table and keeps them.
    virtual void load();
    // Frees the records and clears their range.
    virtual void release();

private:
    friend void fld_unload(fld_t& table);

    std::string name_;
    std::mutex lock_;
    bool container_;
    std::uint32_t record_size_;
    bool not_loaded_ = true;
    vdl_table_t table_;
};

// Releases a loaded table's records once, under its lock; the next use loads
// them again. An unloaded table is left alone.
void fld_unload(fld_t& table);
