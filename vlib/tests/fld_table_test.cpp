// Master tables load once and release once per unload.
#include "vlib/fld_table.h"

#include <gtest/gtest.h>

namespace {

class CountingTable : public fld_t {
public:
    CountingTable() : fld_t("item", true) {}
    int loads = 0;
    int releases = 0;

protected:
    void load() override { ++loads; }
    void release() override { ++releases; }
};

TEST(FldTable, UnloadReleasesOnceAndNextUseLoadsAgain) {
    CountingTable table;
    EXPECT_TRUE(table.not_loaded());
    fld_unload(table);
    EXPECT_EQ(table.releases, 0);
    table.ensure_loaded();
    table.ensure_loaded();
    EXPECT_EQ(table.loads, 1);
    EXPECT_FALSE(table.not_loaded());
    fld_unload(table);
    fld_unload(table);
    EXPECT_EQ(table.releases, 1);
    EXPECT_TRUE(table.not_loaded());
    table.ensure_loaded();
    EXPECT_EQ(table.loads, 2);
}

}  // namespace
