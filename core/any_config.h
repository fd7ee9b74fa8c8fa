// Conversions of configuration values (variants read from tables) to the
// kind a field needs. Values that cannot be converted come back as copies of
// their own kind, so the caller sees the kind did not change and leaves its
// field alone.
#pragma once

#include "core/any.h"

// A 32-bit real from a boolean, an integer, a text (atof rule) or a double
// body.
any::CAny config_value_to_float(const any::CAny& value);
// A signed 64-bit integer from a boolean, an unsigned integer, a real, a text
// (decimal, saturating) or a double body (truncated toward zero).
any::CAny config_value_to_int64(const any::CAny& value);
// A boolean: integers are true when not 0; reals, texts (as numbers) and
// double bodies when at least 0.5.
any::CAny config_value_to_bool(const any::CAny& value);
