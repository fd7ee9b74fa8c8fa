// Feeds arbitrary bytes to the field environment reader: it must accept or
// report, never read out of bounds nor loop without end.
#include <cstddef>
#include <cstdint>

#include "graphics/field/field_environment.h"

namespace {

class QuietReader final : public CFieldExtend {
public:
    using CFieldExtend::CFieldExtend;
    void Report(const char*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SFieldEnvironment environment;
    QuietReader reader(&environment);
    reader.ParseBuffer(data, size);
    return 0;
}
