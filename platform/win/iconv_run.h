// iconv descriptors and the conversion loop shared by the system converter
// and the fallback converter. Internal to platform/win.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <vector>

namespace win {

// Owns one iconv descriptor.
class IconvDescriptor {
public:
    IconvDescriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvDescriptor() {
        if (ok()) iconv_close(cd_);
    }
    IconvDescriptor(const IconvDescriptor&) = delete;
    IconvDescriptor& operator=(const IconvDescriptor&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts `size` bytes with `cd` (reset to its initial state first),
// skipping `unit` input bytes and emitting `replacement` wherever the input
// does not convert, and ends in the initial shift state. False when iconv
// fails otherwise.
bool IconvRun(iconv_t cd, const char* input, size_t size, size_t unit, const void* replacement,
              size_t replacement_size, std::vector<char>& output);

}  // namespace win
