// Plain values handed to and taken from Lua functions called by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

class ScriptValueList {
public:
    // Lua type codes of the entries.
    static constexpr std::int32_t kNil = 0;
    static constexpr std::int32_t kBoolean = 1;
    static constexpr std::int32_t kNumber = 3;
    static constexpr std::int32_t kString = 4;

    struct Entry {
        std::int32_t type = kNil;
        bool boolean = false;  // for kBoolean
        double number = 0.0;   // for kNumber
        std::string text;      // for kString
    };

    // Room for 20 entries, so that ordinary calls do not reallocate.
    ScriptValueList() { entries_.reserve(20); }

    void AddNumber(double value);
    void AddString(std::string text);
    void AddBoolean(bool value);

    // Pushes every entry in order (nil for any other type); returns the count.
    int PushArguments(lua_State* state) const;
    // Appends the `n` values at the top of the stack, from -n to -1; types
    // other than boolean, number and string become nil entries.
    void CollectResults(lua_State* state, int n);
    // The text of entry i when it exists and is a string, else null.
    const char* GetString(std::size_t i) const;

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};
