// Merging the trees of several source folders into one pack.
#include <gtest/gtest.h>

#include "tools/pack_builder.h"

namespace {

using tools::PackItem;

// The single byte is just some content: the tests below look at names and error messages.
PackItem File(std::string name) {
    PackItem item;
    item.name = std::move(name);
    item.data = {1};
    return item;
}

PackItem Folder(std::string name, std::vector<PackItem> children) {
    PackItem item;
    item.name = std::move(name);
    item.directory = true;
    item.children = std::move(children);
    return item;
}

std::vector<std::string> Names(const std::vector<PackItem>& items) {
    std::vector<std::string> names;
    for (const PackItem& item : items) names.push_back(item.name);
    return names;
}

TEST(PackBuilder, MergedTreesJoinFoldersOfTheSameName) {
    std::vector<PackItem> into{Folder("script", {File("trial.scb")}), File("readme")};
    std::string error;
    ASSERT_TRUE(tools::MergePackTrees(
        {Folder("sound", {File("se001.wav")}), Folder("Script", {File("_global.scb")})}, &into,
        &error))
        << error;
    // The merged folder keeps the spelling it already had, script and not Script, and both levels
    // come out sorted by name. The check of its children relies on that order to find it at index
    // 1.
    EXPECT_EQ(Names(into), (std::vector<std::string>{"readme", "script", "sound"}));
    EXPECT_EQ(Names(into[1].children), (std::vector<std::string>{"_global.scb", "trial.scb"}));
}

TEST(PackBuilder, AFileInTwoSourcesIsAnError) {
    // Names clash regardless of case, and a file clashes with a folder too. Folders merge, so the
    // last pair fails one level down, at x and X.
    const std::pair<PackItem, PackItem> clashes[] = {
        {File("a.dat"), File("A.DAT")},
        {File("data"), Folder("data", {})},
        {Folder("data", {File("x")}), Folder("DATA", {File("X")})},
    };
    for (const auto& [first, second] : clashes) {
        // Each case starts from its own tree, since merging changes the target.
        std::vector<PackItem> into{first};
        std::string error;
        EXPECT_FALSE(tools::MergePackTrees({second}, &into, &error)) << second.name;
        EXPECT_NE(error.find("two sources hold"), std::string::npos) << error;
    }
}

}  // namespace
