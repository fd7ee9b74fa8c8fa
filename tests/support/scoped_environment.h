// Test support: environment variables changed for a scope.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace solvenk::testing {

// Variables set or unset through it are put back as they were (their old
// value, or unset) when the object goes, the last changed first.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const char* name, const std::string& value);
    void Unset(const char* name);

private:
    // Keeps `name`'s value from before its first change.
    void Remember(const char* name);

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace solvenk::testing
