// The linked effect programs of one device, by their sources: passes and
// effects whose vertex and fragment texts are the same (the variant macros
// included) share one program, so that it is compiled and linked once.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/gpu/types.h"

namespace gpu {

class Backend;
class NativeProgram;

class ProgramCache {
public:
    // The program of the two sources: the one linked before, or one the
    // back end links now. A source pair that fails is not kept (`log` then
    // holds the compiler's text), so that each caller hears why.
    Hresult Get(Backend& backend, const std::string& vertex, const std::string& fragment,
                std::shared_ptr<NativeProgram>* program, std::string* log);
    // How many programs are kept.
    std::size_t size() const { return programs_.size(); }
    // Lets go of every program; the back end must still be able to delete
    // them.
    void Clear() { programs_.clear(); }

private:
    std::map<std::pair<std::string, std::string>, std::shared_ptr<NativeProgram>> programs_;
};

}  // namespace gpu
