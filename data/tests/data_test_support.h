// Fixtures of the game data tests: hand-made tagged documents (so that each
// value's stored width is the test's choice) and FLD1 tables of records, put
// into the program folder that vlib_test::VlibTest makes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "vlib/tests/vlib_test_support.h"

namespace data_test {

// The bytes of one document value.
inline std::string Le(std::uint64_t value, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k) out += static_cast<char>(value >> (8 * k));
    return out;
}
inline std::string Int(std::int32_t value) {
    return "\x34" + Le(static_cast<std::uint32_t>(value), 4);
}
inline std::string Uint(std::uint32_t value) {
    return "\x35" + Le(value, 4);
}
inline std::string Single(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return "\x36" + Le(bits, 4);
}
inline std::string Double(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return "\x46" + Le(bits, 8);
}
inline std::string Bool(bool value) {
    return value ? "\x03" : "\x02";
}
inline std::string Text(const std::string& text) {
    return "\x17" + Le(text.size(), 1) + text;
}
// An array of the given values (also a whole document as root).
inline std::string Array(const std::vector<std::string>& elements) {
    std::string out = "\x08";
    for (const std::string& element : elements) out += element;
    return out + "\x80";
}

// A configuration of `count` integer zeros with the sentinel at every
// checker position, as the sample content has it.
inline std::vector<std::string> ConfigElements(std::size_t count = 235) {
    std::vector<std::string> elements(count, Int(0));
    for (std::uint32_t id : config_checker_ids)
        if (id < count) elements[id] = Int(static_cast<std::int32_t>(kConfigSentinel));
    return elements;
}

// An FLD1 file of whole records.
inline std::string Fld1(std::uint32_t record_size, const std::string& records) {
    return "FLD1" + Le(16 + records.size(), 4) + Le(record_size, 4) +
           Le(records.size() / record_size, 4) + records;
}

// A record of `size` zero bytes with fields set by offset.
class Record {
public:
    explicit Record(std::uint32_t size) : bytes_(size, '\0') {}
    Record& Put(std::uint32_t offset, std::uint64_t value, int bytes) {
        bytes_.replace(offset, bytes, Le(value, bytes));
        return *this;
    }
    Record& I32(std::uint32_t offset, std::int32_t value) {
        return Put(offset, static_cast<std::uint32_t>(value), 4);
    }
    Record& F32(std::uint32_t offset, float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Put(offset, bits, 4);
    }
    Record& U8(std::uint32_t offset, std::uint8_t value) { return Put(offset, value, 1); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The program folder of VlibTest, with the configuration and every master
// table forgotten before and after each test.
class DataTest : public vlib_test::VlibTest {
protected:
    void SetUp() override {
        VlibTest::SetUp();
        Forget();
    }
    void TearDown() override {
        Forget();
        VlibTest::TearDown();
    }

    void WriteConfig(const std::vector<std::string>& elements) {
        WriteLoose("data/btConfig.dat", Array(elements));
    }
    void WriteTable(const std::string& name, std::uint32_t record_size,
                    const std::string& records) {
        WriteLoose("data/" + name + ".dat", Fld1(record_size, records));
    }

private:
    static void Forget() {
        battle_config().unload();
        info::unload_master_tables();
        fld_unload(info::raceno_table());
    }
};

}  // namespace data_test
