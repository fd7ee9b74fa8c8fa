// Effect programs shared by their sources.
#include "platform/gpu/program_cache.h"

#include "platform/gpu/backend.h"

namespace gpu {

// Looks the source pair up among the programs kept and has the back end link it only on a miss, so
// that later callers with equal texts share the one object.
Hresult ProgramCache::Get(Backend& backend, const std::string& vertex, const std::string& fragment,
                          std::shared_ptr<NativeProgram>* program, std::string* log) {
    auto key = std::make_pair(vertex, fragment);
    if (const auto found = programs_.find(key); found != programs_.end()) {
        *program = found->second;
        return kOk;
    }
    std::unique_ptr<NativeProgram> linked;
    if (const Hresult hr = backend.CompileProgram(vertex, fragment, &linked, log); Failed(hr))
        return hr;
    *program = std::move(linked);
    // The key is given away here, after its last use.
    programs_.emplace(std::move(key), *program);
    return kOk;
}

}  // namespace gpu
