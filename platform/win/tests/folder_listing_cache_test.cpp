// Resolving host paths against the disk in any case, with kept listings.
#include "platform/win/folder_listing_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_home.h"

namespace {

class FolderListingCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so tests do not share a tree.
        root_ = solvenk::testing::TempHome() / "resolve" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was cut short may have left NEW.txt or dATA behind, and either would change
        // the answers expected here.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Data" / "Deep");
        std::ofstream(root_ / "Data" / "Deep" / "File.txt") << "x";
        std::ofstream(root_ / "top.txt") << "x";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string At(const std::string& relative) const { return (root_ / relative).string(); }

    std::filesystem::path root_;
};

TEST_F(FolderListingCacheTest, ResolvesEachComponentInAnyCase) {
    struct Case {
        const char* asked;
        const char* resolved;
        win::DiskPresence presence;
    };
    // Components found on disk take the disk's spelling; from the first one not found, the rest
    // stays as asked, so "data/gone/deeper/x.txt" becomes "Data/gone/deeper/x.txt". Only a missing
    // last component counts as kMissing; a gap before it is kFolderMissing.
    const Case cases[] = {
        {"Data/Deep/File.txt", "Data/Deep/File.txt", win::DiskPresence::kPresent},
        {"DATA/deep/FILE.TXT", "Data/Deep/File.txt", win::DiskPresence::kPresent},
        {"data/DEEP", "Data/Deep", win::DiskPresence::kPresent},
        {"data/deep/none.txt", "Data/Deep/none.txt", win::DiskPresence::kMissing},
        {"data/gone/deeper/x.txt", "Data/gone/deeper/x.txt", win::DiskPresence::kFolderMissing},
        {"TOP.TXT/x", "top.txt/x", win::DiskPresence::kFolderMissing},  // a file on the way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        for (int pass = 0; pass < 2; ++pass) {  // read, then kept
            const win::DiskPath found = win::ResolveOnDisk(At(c.asked));
            EXPECT_EQ(found.path, At(c.resolved));
            EXPECT_EQ(found.presence, c.presence);
        }
    }
}

// The test's own folders are too new for their listings to be kept; the
// system's are old enough.
TEST_F(FolderListingCacheTest, KeptListingsOfSettledFoldersGiveTheSameAnswer) {
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(win::ResolveOnDisk("/USR/Bin").path, "/usr/bin");
        // A name that is absent must also get the same answer on every pass, not just one that is
        // found.
        EXPECT_EQ(win::ResolveOnDisk("/usr/no such folder/x").presence,
                  win::DiskPresence::kFolderMissing);
    }
}

TEST_F(FolderListingCacheTest, ChangesAfterALookupAreSeen) {
    // This miss comes first on purpose: if it were remembered, the file created next would not be
    // found. The file is then spelled NEW.txt, so the path must show the disk's case and not the
    // asked one.
    EXPECT_EQ(win::ResolveOnDisk(At("DATA/DEEP/new.txt")).presence, win::DiskPresence::kMissing);
    std::ofstream(root_ / "Data" / "Deep" / "NEW.txt") << "x";
    EXPECT_EQ(win::ResolveOnDisk(At("DATA/DEEP/new.txt")).path, At("Data/Deep/NEW.txt"));

    // A folder renamed to another case, and one that appears.
    std::filesystem::rename(root_ / "Data", root_ / "dATA");
    EXPECT_EQ(win::ResolveOnDisk(At("data/deep/file.txt")).path, At("dATA/Deep/File.txt"));
    // The same for a whole folder: its absence is looked up before it is created, and must not
    // stick.
    EXPECT_EQ(win::ResolveOnDisk(At("other/a.txt")).presence, win::DiskPresence::kFolderMissing);
    std::filesystem::create_directory(root_ / "Other");
    std::ofstream(root_ / "Other" / "A.txt") << "x";
    const win::DiskPath found = win::ResolveOnDisk(At("other/a.txt"));
    EXPECT_EQ(found.path, At("Other/A.txt"));
    EXPECT_EQ(found.presence, win::DiskPresence::kPresent);
}

}  // namespace
