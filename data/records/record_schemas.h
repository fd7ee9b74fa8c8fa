// The record layouts of the master tables by data name, for the record tool
// that writes the sample content and test fixtures.
#pragma once

#include <span>
#include <string_view>

#include "data/records/record_field.h"

// Every master table's layout, one per data name.
std::span<const record_schema_t> master_record_schemas();
// The layout of the table `table` ("btUnit"), or null.
const record_schema_t* find_record_schema(std::string_view table);
