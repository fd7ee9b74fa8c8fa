// The operating-system description from os-release and uname.
#include "platform/sysinfo/os_version.h"

#include <sys/utsname.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

namespace sysinfo {
namespace {

// Describes the host from two sources: the os-release text supplies the caption, and uname
// supplies the machine, the release and its leading numbers. The text is split into key and value
// lines, and values lose their quotes and escapes before the caption is chosen. A source that
// fails leaves its fields empty or zero, so the description is returned in any case.
std::string Unquote(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash is dropped and the character after it kept as it is; a lone one at the end
        // stays.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        plain.push_back(value[i]);
    }
    return plain;
}

std::string ReadWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string CaptionFromOsRelease(std::string_view text) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && !line.empty() && line.front() != '#') {
            // The line is split at its first equals sign, so a value may contain more of them. A
            // repeated key keeps its last value.
            fields[std::string(line.substr(0, equals))] =
                Unquote(std::string(line.substr(equals + 1)));
        }
        start = end + 1;
    }
    // Looking up a missing key yields an empty string, so absent and empty fields are treated
    // alike.
    if (!fields["PRETTY_NAME"].empty()) return fields["PRETTY_NAME"];
    std::string caption = fields["NAME"];
    if (!fields["VERSION"].empty()) caption += (caption.empty() ? "" : " ") + fields["VERSION"];
    return caption;
}

// "6.1.0-18-amd64" gives 6, 1 and 0. "6.8-rc1" gives 6 and 8 and leaves build at 0, because
// parsing ends at the first character that is not a dot after a number.
void ParseReleaseNumbers(std::string_view release, int* major, int* minor, int* build) {
    int* parts[] = {major, minor, build};
    for (int* part : parts) *part = 0;
    size_t pos = 0;
    for (int* part : parts) {
        if (pos >= release.size() || !std::isdigit(static_cast<unsigned char>(release[pos])))
            return;
        int value = 0;
        while (pos < release.size() && std::isdigit(static_cast<unsigned char>(release[pos]))) {
            // Further digits are consumed but ignored once the value has nine digits, so it stays
            // at or below 999999999 and cannot overflow an int.
            if (value < 100000000) value = value * 10 + (release[pos] - '0');
            ++pos;
        }
        *part = value;
        if (pos >= release.size() || release[pos] != '.') return;
        ++pos;
    }
}

OsDescription DescribeOs() {
    OsDescription os;
    std::string release_text = ReadWhole("/etc/os-release");
    // Tried when the first file is missing or empty.
    if (release_text.empty()) release_text = ReadWhole("/usr/lib/os-release");
    os.caption = CaptionFromOsRelease(release_text);
    utsname names{};
    if (uname(&names) == 0) {
        os.architecture = names.machine;
        os.version = names.release;
        ParseReleaseNumbers(os.version, &os.major, &os.minor, &os.build);
    }
    return os;
}

}  // namespace sysinfo
