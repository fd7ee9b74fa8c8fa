// The battle's loaded resources kept alive by Lua: the battle hands them to
// a userdata object that it stores in the Lua global
// "btl_backuped_resource"; they are released when Lua collects it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "script/lua_call.h"

namespace vessik::data {

class btl_backuped_resource_t final : public lua::full_userdata_t {
public:
    explicit btl_backuped_resource_t(std::vector<std::shared_ptr<void>>&& resources)
        : resources_(std::move(resources)) {}
    // The object has no methods for scripts.
    void fill_methods(lua_State*, const lua::stack_ref_t&, const lua::stack_ref_t&, int) override {}
    std::size_t size() const { return resources_.size(); }

private:
    std::vector<std::shared_ptr<void>> resources_;
};

// A new holder that takes the resources over (`resources` is left empty).
std::shared_ptr<btl_backuped_resource_t> back_up_battle_resources(
    std::vector<std::shared_ptr<void>>& resources);

}  // namespace vessik::data
