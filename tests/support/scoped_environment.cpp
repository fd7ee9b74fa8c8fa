// Environment variables changed for a scope.
#include "tests/support/scoped_environment.h"

#include <algorithm>
#include <cstdlib>

namespace solvenk::testing {

// Remember notes a variable's value before the first change made through Set or Unset, and the
// destructor writes the notes back in reverse order, unsetting what had no value.
ScopedEnvironment::~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void ScopedEnvironment::Set(const char* name, const std::string& value) {
    Remember(name);
    setenv(name, value.c_str(), 1);
}

void ScopedEnvironment::Unset(const char* name) {
    Remember(name);
    unsetenv(name);
}

void ScopedEnvironment::Remember(const char* name) {
    // Only the first change is noted; a later one would save the test's own value as the original.
    if (std::any_of(saved_.begin(), saved_.end(),
                    [&](const auto& entry) { return entry.first == name; }))
        return;
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
}

}  // namespace solvenk::testing
