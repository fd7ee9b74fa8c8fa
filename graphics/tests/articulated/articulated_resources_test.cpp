/*
 * Checks how a project request becomes a loaded project. A name or path is reduced to a key, the
 * key selects one cache entry, and players with the same key share that entry's project while one
 * of them lives. The later tests follow what loading links together: cell maps to pictures, packs
 * to cell maps, and part animations to their parents. Fixture helpers write the project files
 * first, so files must be added before the request that reads them.
 */
#include "graphics/articulated/articulated_resources.h"

#include <gtest/gtest.h>

#include "graphics/articulated/articulated.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/articulated/articulated_fixture.h"

using articulated::CArticulated;
using namespace articulated_testing;

namespace {

class ArticulatedProjects : public ArticulatedTest {
protected:
    void AddSimple() {
        AddProject("Fig", {{"pack", PackXml("pack", Part("root", 0, -1),
                                            Anime("stand", 10, 1, PartAnime("root", "")))}});
    }
};

// Three spellings reach one key: "fig" and "FIG" differ in case, and the path differs in form and
// still holds an "x\.." step that must cancel out.
TEST_F(ArticulatedProjects, NamesInAnyCaseOrFormShareOneProject) {
    AddSimple();
    const auto by_name = CArticulated::Create("fig");
    const auto by_upper = CArticulated::Create("FIG");
    const auto by_path = CArticulated::Create(Full("articulated\\x\\..\\Fig.sspj").c_str());
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(by_name->project, by_upper->project);
    EXPECT_EQ(by_name->project, by_path->project);
    EXPECT_EQ(articulated_project_cache_size(), 1u);
    EXPECT_EQ(MakeArticulatedKey(ResolveArticulatedPath("fig")), "fig.sspj");
}

TEST_F(ArticulatedProjects, TheNextRequestAfterTheLastPlayerReloadsIntoTheSameEntry) {
    AddSimple();
    auto player = CArticulated::Create("fig");
    const SsProject* first = player->project.get();
    // A weak pointer watches the project without owning it, so it expires only if the player held
    // the last strong reference and the cache itself keeps none.
    std::weak_ptr<SsProject> watch = player->project;
    player.reset();
    EXPECT_TRUE(watch.expired());
    player = CArticulated::Create("fig");
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->project, nullptr);
    // The count stays at 1 because the reload refills the existing entry under the same key
    // instead of adding a second one.
    EXPECT_EQ(articulated_project_cache_size(), 1u);
    (void)first;
}

TEST_F(ArticulatedProjects, AFailingProjectLogsOnEveryRequest) {
    EXPECT_EQ(CArticulated::Create("none"), nullptr);
    EXPECT_EQ(CArticulated::Create("none"), nullptr);
    const std::string line =
        "articulated::shared::GetProject: error: Articulated project load "
        "error. \"" +
        ResolveArticulatedPath("none") + "\"";
    int count = 0;
    // The comparison adds 1 for each line equal to the whole message, so both requests must have
    // logged it in full.
    for (const auto& l : LogLines()) count += l == line;
    EXPECT_EQ(count, 2);
    // An empty name is turned away before any load and gets the message for a null path.
    EXPECT_EQ(CArticulated::Create(""), nullptr);
    EXPECT_TRUE(Logged("articulated::CArticulated::Create: error: path is null."));
}

TEST_F(ArticulatedProjects, PicturesAreTriedByFileNameFirstAndSharedBetweenCellMaps) {
    Write("articulated\\f.sspj", ProjectXml({"p.ssae"}, {"one.ssce", "two.ssce"}));
    Write("articulated\\p.ssae", PackXml("p", Part("root", 0, -1), ""));
    // "one" names its picture in a folder that does not exist; the picture
    // lies beside the project by its file name.
    Write("articulated\\one.ssce", CellMapXml("one", "gone\\pic.png"));
    Write("articulated\\two.ssce", CellMapXml("two", "pic.png"));
    AddFile("articulated\\pic.png", Png(std::vector<std::uint32_t>(64, 0xFF00FF00), 8, 8));
    const auto player = CArticulated::Create("f");
    ASSERT_NE(player, nullptr);
    const auto& maps = player->project->cellMaps;
    ASSERT_EQ(maps.size(), 2u);
    ASSERT_NE(maps[0]->texture, nullptr);
    EXPECT_EQ(maps[0]->texture, maps[1]->texture);
    // A missed attempt would leave a "File not found" line. Its absence shows that the bare file
    // name was tried before the folder "gone".
    for (const auto& line : LogLines()) EXPECT_EQ(line.find("File not found"), std::string::npos);
    EXPECT_GT(maps[0]->uvScale.x, 0.0f);
}

TEST_F(ArticulatedProjects, CellMapNamesIgnoreExtensionAndCase) {
    AddProject("fig", {{"pack", PackXml("pack", Part("root", 0, -1), "")}});
    const auto player = CArticulated::Create("fig");
    ASSERT_NE(player, nullptr);
    const SsAnimePack& pack = *player->project->animePacks.at(0);
    ASSERT_EQ(pack.cellMaps.size(), 1u);  // "Cells.ssce" finds "cells"
    // The pack points at the cell map that the project owns, so the pointer is valid only as long
    // as the project lives.
    EXPECT_EQ(pack.cellMaps[0], player->project->cellMaps.at(0).get());
    EXPECT_NE(FindCell(*pack.cellMaps[0], "a"), nullptr);
    // Cell names are matched with case, unlike the pack name below and the cell map names above.
    EXPECT_EQ(FindCell(*pack.cellMaps[0], "A"), nullptr);
    EXPECT_NE(FindAnimePack(*player->project, "PACK"), nullptr);
}

TEST_F(ArticulatedProjects, ParentLinksSkipUnanimatedPartsAndCyclesEnd) {
    // root <- mid <- leaf, with no part animation for mid; a and b are each
    // other's parents.
    const std::string parts = Part("root", 0, -1) + Part("mid", 1, 0) + Part("leaf", 2, 1) +
                              Part("a", 3, 4) + Part("b", 4, 3);
    const std::string anime = Anime(
        "stand", 10, 1,
        PartAnime("leaf", "") + PartAnime("root", "") + PartAnime("a", "") + PartAnime("b", ""));
    const auto player = Player(parts, anime);
    ASSERT_NE(player, nullptr);
    const SsAnimation& a = *player->project->animePacks[0]->animeList[0];
    // The list order is leaf, root, a, b. Leaf's parent index 1 is mid, which has no part
    // animation, so the search goes on to mid's parent 0 and ends at root, entry 1.
    EXPECT_EQ(a.partAnimes[0]->parent, a.partAnimes[1].get());
    EXPECT_EQ(a.partAnimes[2]->parent, a.partAnimes[3].get());
    EXPECT_EQ(a.partAnimes[3]->parent, a.partAnimes[2].get());
    // Building the states ends, with the parent before its child and the
    // parts of the cycle as roots.
    player->Advance(0.0);
    ASSERT_EQ(player->states.size(), 4u);
    // States are ordered by parentage and not by the list: leaf comes first in the animation, but
    // its state follows root's.
    EXPECT_EQ(player->states[0]->part->name, "root");
    EXPECT_EQ(player->states[1]->part->name, "leaf");
    EXPECT_EQ(player->states[1]->parent, player->states[0].get());
    EXPECT_EQ(player->states[2]->parent, nullptr);
    EXPECT_EQ(player->states[3]->parent, nullptr);
    player->EvaluateFrame();
    EXPECT_EQ(player->draw_list.size(), 4u);
}

}  // namespace
