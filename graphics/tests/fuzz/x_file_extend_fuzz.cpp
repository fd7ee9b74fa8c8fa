// Feeds arbitrary bytes to the model extension reader: it must accept or
// report, never read out of bounds.
#include <cstddef>
#include <cstdint>

#include "graphics/device/x_file_extend.h"

namespace {

class QuietReader final : public CXFileExtend {
public:
    void Report(const char*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietReader reader;
    reader.ParseBuffer(data, size);
    reader.FindEntry(1, "a");
    return 0;
}
