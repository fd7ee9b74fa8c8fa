// Calls from game code into Lua by stack (lua::call_t and its result), game
// objects handed to Lua as full userdata, registration once per state, and a
// pool of temporary texts for results handed to Lua.
#pragma once

#include <memory>
#include <string>

struct lua_State;

namespace lua {

struct noncopyable {
    noncopyable() = default;
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

// A stack slot: indices from -1 down to -9999 are made absolute; positive
// indices and pseudo-indices stay as they are.
struct stack_ref_t {
    stack_ref_t(lua_State* state, int index);
    lua_State* state;
    int index;
};

// Sets the state's top back to the slot's index.
void restore_top(const stack_ref_t& ref);

// The values a call left above `base`: the results, or on failure the one
// error text. Owns that stack range: going away sets the top back to `base`.
class call_result_t {
public:
    call_result_t(lua_State* state, int base, int count, bool ok);
    call_result_t(call_result_t&& other) noexcept;
    call_result_t& operator=(call_result_t&&) = delete;
    call_result_t(const call_result_t&) = delete;
    ~call_result_t();

    // The error text of a failed call; null after a success.
    const char* error_text() const;

    lua_State* state;
    int base;   // -1 once released
    int count;  // values above base
    bool ok;    // the protected call returned 0
};

// The caller pushes the function, then its arguments, above `base` (the top
// when the object was made), then calls. Made but never called, the object
// sets the top back to `base` when it goes away.
class call_t : noncopyable {
public:
    explicit call_t(lua_State* state);
    virtual ~call_t();

    // With `optional` set and nil in the function slot: sets the top back and
    // gives an empty successful result without calling; otherwise call().
    virtual call_result_t call_optional(bool optional);
    // Calls under the host's message handler, keeping all results.
    virtual call_result_t call();

    lua_State* state;
    int base;  // -1 once the call was made
};

// Base of game objects handed to Lua. The userdata holds one strong reference;
// the object lives at least as long as Lua keeps the userdata. Objects must be
// owned by a std::shared_ptr before they are pushed.
class full_userdata_t : public std::enable_shared_from_this<full_userdata_t>, noncopyable {
public:
    // Puts the class's methods into the index table (which is also the
    // metatable, at absolute stack index `index`); called once per state and
    // class.
    virtual void fill_methods(lua_State* state, const stack_ref_t& index_table,
                              const stack_ref_t& metatable, int index) = 0;
    virtual ~full_userdata_t();

    // Pushes the object as a userdata with its class's metatable; pushes nil
    // for an object no longer owned by any shared_ptr.
    void push(lua_State* state);

    // The object of a userdata made by push, or null.
    static full_userdata_t* to_object(lua_State* state, int index);
};

// Runs `registration` once per state: the global `key` then holds a marker.
void bind_once(lua_State* state, const char* key, void (*registration)(lua_State* state));

}  // namespace lua

// Moves a non-empty text into one of 32 rotating slots and returns it; the
// pointer stays valid until 32 further texts were pooled. An empty text gives
// a static empty text. Safe from any thread.
const char* to_temporary_c_str(std::string&& text);
