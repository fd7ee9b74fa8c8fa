// Wraps raw records in an FLD0 or FLD1 table container, for test fixtures
// and the sample content.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

enum class fld_version_t { fld0, fld1 };

// The container for `records`, which must be a whole number of records of
// `record_size` bytes (else nothing). FLD1 records the size and the count.
std::optional<std::vector<std::uint8_t>> fld_write(fld_version_t version, std::uint32_t record_size,
                                                   const std::vector<std::uint8_t>& records);
