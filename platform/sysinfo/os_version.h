// What the host says about its operating system: the distribution's name
// from /etc/os-release and the kernel's machine and release from uname.
#pragma once

#include <string>
#include <string_view>

namespace sysinfo {

struct OsDescription {
    std::string caption;       // PRETTY_NAME, or NAME and VERSION; UTF-8
    std::string architecture;  // uname machine, e.g. "x86_64"
    std::string version;       // uname release, e.g. "6.1.0-18-amd64"
    int major = 0;             // leading numbers of the release
    int minor = 0;
    int build = 0;
};

OsDescription DescribeOs();

// The caption of an os-release text (quotes removed); empty when it names
// nothing.
std::string CaptionFromOsRelease(std::string_view text);

// The first three dot-separated numbers of a kernel release text.
void ParseReleaseNumbers(std::string_view release, int* major, int* minor, int* build);

}  // namespace sysinfo
