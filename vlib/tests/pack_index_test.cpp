// Building archive trees and merging them into the pack index.
#include "vlib/pack_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/upper_case.h"

namespace {

// One archive's records in pre-order; names must outlive the records.
struct Archive {
    // A folder's record is followed by its children, and a child folder's own children come before
    // its next sibling. Nesting follows from the counts alone, so the order of the chained calls
    // matters.
    std::vector<PackRecord> records;
    // The number of top-level records, which has to be set through Roots(); it is not derived from
    // the records.
    std::uint32_t roots = 0;

    Archive& File(std::string_view name, std::uint64_t time, std::uint64_t size = 1) {
        PackRecord record;
        record.entry.size = size;
        record.entry.last_write_time = win::FileTime::FromTicks(time);
        // The caller's name has to stay alive until the tree is built. String literals do; a
        // temporary string would not.
        record.name = name;
        records.push_back(record);
        return *this;
    }
    // A folder whose `children` records follow.
    Archive& Folder(std::string_view name, std::uint32_t children, std::uint64_t time = 1) {
        PackRecord record;
        // For a folder the size field carries the number of direct children, which is why the
        // dumps show folders with small sizes.
        record.entry.size = children;
        record.entry.attributes = win::kFileAttributeDirectory;
        record.entry.last_write_time = win::FileTime::FromTicks(time);
        record.name = name;
        records.push_back(record);
        return *this;
    }
    // Counts top-level records, not all of them: archive 0 below has seven records but two roots,
    // "data" and "clash".
    Archive& Roots(std::uint32_t count) {
        roots = count;
        return *this;
    }
};

// Every visible path with the record it resolves to, one line each.
std::map<std::wstring, std::string> Dump(const PackIndex& index) {
    std::map<std::wstring, std::string> lines;
    // A lambda cannot name itself, so it receives itself as a parameter in order to recurse.
    auto walk = [&](auto& self, std::uint32_t folder, const std::wstring& prefix) -> void {
        index.ForEachChild(folder, [&](std::uint32_t child) {
            const SPackNode& node = index.node(child);
            const std::wstring path = prefix + std::wstring(node.key);
            // The map sorts by path, so the order in which ForEachChild visits siblings does not
            // affect the comparison.
            lines[path] = (index.IsFolder(child) ? "folder" : "file") + std::string(" size ") +
                          std::to_string(node.entry.size) + " time " +
                          std::to_string(node.entry.last_write_time.Ticks()) + " archive " +
                          std::to_string(node.archive);
            // Files are descended into as well, so children wrongly left visible below a file
            // would show up as extra lines.
            self(self, child, path + L"\\");
        });
    };
    walk(walk, PackIndex::kRoot, L"");
    return lines;
}

PackIndex MergeInOrder(const std::vector<Archive>& archives, const std::vector<int>& order) {
    PackIndex index;
    for (const int a : order) {
        // The archive's own number is passed, not its place in the merge order, so ties on time
        // can be settled alike in all orders.
        index.Merge(PackTree::Build(archives[a].records, archives[a].roots, win::kCodePageUtf8),
                    static_cast<std::uint16_t>(a));
    }
    return index;
}

TEST(PackIndexTest, EveryMergeOrderGivesTheSameIndex) {
    std::vector<Archive> archives(4);
    // "x" belongs to "deep", the last of the four children of "data", so "clash" is the second
    // root.
    archives[0]
        .Folder("data", 4)
        .File("a.dat", 100)
        .File("tie.dat", 50, /*size=*/10)
        .File("mine0", 1)
        .Folder("deep", 1)
        .File("x", 1)
        .File("clash", 10)  // a file here, a folder in archive 2
        .Roots(2);
    // The names differ from archive 0 in case alone and must meet it under the same upper-case
    // keys.
    archives[1]
        .Folder("DATA", 3)
        .File("A.DAT", 300)
        .File("Tie.dat", 50, /*size=*/11)
        .Folder("Deep", 1)
        .File("y", 1)
        .Roots(1);
    // At time 20 this "clash" folder is later than the files of that name at 10 and 5, so it wins
    // and its child stays visible.
    archives[2]
        .Folder("Data", 2)
        .File("a.dat", 200)
        .File("mine2", 1)
        .Folder("clash", 1, /*time=*/20)
        .File("inside", 1)
        .Roots(2);
    // The "tie.dat" entries share time 50 but have sizes 10, 11 and 13, so the dump tells which
    // archive won.
    archives[3]
        .Folder("data", 1)
        .File("tie.dat", 50, /*size=*/13)
        .File("clash", 5)
        .File("same", 1)  // twice in one archive: the first keeps it
        .File("SAME", 1, /*size=*/2)
        .Roots(4);

    std::vector<int> order(archives.size());
    // next_permutation stops after the last order in sorted sequence, so it must start from the
    // ascending one to visit all 4! = 24.
    std::iota(order.begin(), order.end(), 0);
    const std::map<std::wstring, std::string> first = Dump(MergeInOrder(archives, order));
    int orders = 0;
    do {
        ++orders;
        EXPECT_EQ(Dump(MergeInOrder(archives, order)), first)
            << "order " << order[0] << order[1] << order[2] << order[3];
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);

    // All four "data" folders have time 1, so archive 0 supplies the record. Its size stays 4,
    // that archive's own child count, although the merged folder shows five children.
    const std::map<std::wstring, std::string> expected = {
        {L"DATA", "folder size 4 time 1 archive 0"},
        {L"DATA\\A.DAT", "file size 1 time 300 archive 1"},    // the latest
        {L"DATA\\TIE.DAT", "file size 10 time 50 archive 0"},  // equal: mounted first
        {L"DATA\\MINE0", "file size 1 time 1 archive 0"},
        {L"DATA\\MINE2", "file size 1 time 1 archive 2"},
        {L"DATA\\DEEP", "folder size 1 time 1 archive 0"},
        {L"DATA\\DEEP\\X", "file size 1 time 1 archive 0"},  // folders merge
        {L"DATA\\DEEP\\Y", "file size 1 time 1 archive 1"},
        {L"CLASH", "folder size 1 time 20 archive 2"},  // the later folder
        {L"CLASH\\INSIDE", "file size 1 time 1 archive 2"},
        {L"SAME", "file size 1 time 1 archive 3"},
    };
    // The other orders were already compared with `first`, so checking it against the written
    // table covers them too.
    EXPECT_EQ(first, expected);
}

TEST(PackIndexTest, ChildrenOfANameThatResolvesToAFileAreHidden) {
    Archive folder;
    // The folder's time, 5, is earlier than the file's, 9, so the name turns into a file at the
    // second merge.
    folder.Folder("name", 1, /*time=*/5).File("child", 1).Roots(1);
    Archive file;
    file.File("name", 9).Roots(1);
    PackIndex index;
    index.Merge(PackTree::Build(folder.records, folder.roots, win::kCodePageUtf8), 0);
    // The node number is kept across the second merge, which must leave it standing for the same
    // name.
    const std::uint32_t name = index.Find(PackIndex::kRoot, L"NAME");
    ASSERT_NE(name, PackIndex::kNone);
    EXPECT_NE(index.Find(name, L"CHILD"), PackIndex::kNone);
    index.Merge(PackTree::Build(file.records, file.roots, win::kCodePageUtf8), 1);
    EXPECT_FALSE(index.IsFolder(name));
    // The same lookup succeeded before the merge; the child is now hidden because its parent
    // resolves to a file.
    EXPECT_EQ(index.Find(name, L"CHILD"), PackIndex::kNone);
}

TEST(PackIndexTest, KeysAreUpperCasedFromEitherEncoding) {
    Archive utf8;
    // Kept in a named string because the record refers to its bytes until Build has run. The cast
    // is needed where u8 literals are made of char8_t.
    const std::string kana = reinterpret_cast<const char*>(u8"ｄａｔａ.bin");
    utf8.File(kana, 1).File("mixed.Case", 1).Roots(2);
    PackIndex index;
    index.Merge(PackTree::Build(utf8.records, utf8.roots, win::kCodePageUtf8), 0);
    // Upper-cased by the same rule as the lookups' under the process locale.
    EXPECT_NE(index.Find(PackIndex::kRoot, win::UpperCase(L"ｄａｔａ.bin")), PackIndex::kNone);
    EXPECT_NE(index.Find(PackIndex::kRoot, L"MIXED.CASE"), PackIndex::kNone);
    // Find does not change the case of its argument, so callers must upper-case a name before
    // looking it up.
    EXPECT_EQ(index.Find(PackIndex::kRoot, L"mixed.Case"), PackIndex::kNone);
}

}  // namespace
