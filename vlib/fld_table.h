// The part of a master table object that the data library drives: its data
// name, lock, container flag and loaded state, and its two operations (load
// its records, release them). The game data derives its tables from it and
// decodes the records.
#pragma once

#include <mutex>
#include <string>

class fld_t {
public:
    // `name` is the data name (the file "data\<name>", ".dat" by default);
    // `container` says whether the file is an FLD0/FLD1 container.
    fld_t(std::string name, bool container) : name_(std::move(name)), container_(container) {}
    virtual ~fld_t() = default;
    fld_t(const fld_t&) = delete;
    fld_t& operator=(const fld_t&) = delete;

    const std::string& name() const { return name_; }
    bool container() const { return container_; }
    std::mutex& lock() { return lock_; }
    // True before the first load and after an unload.
    bool not_loaded() const { return not_loaded_; }

    // Loads the records under the table's lock unless they are loaded.
    void ensure_loaded();

protected:
    // Reads the records (through vdl_load_table) and keeps them.
    virtual void load() = 0;
    // Frees the records and clears their range.
    virtual void release() = 0;

private:
    friend void fld_unload(fld_t& table);

    std::string name_;
    std::mutex lock_;
    bool container_;
    bool not_loaded_ = true;
};

// Releases a loaded table's records once, under its lock; the next use loads
// them again. An unloaded table is left alone.
void fld_unload(fld_t& table);
