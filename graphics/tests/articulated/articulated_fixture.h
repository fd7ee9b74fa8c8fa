// Articulated-figure files written by tests: small XML builders, and a
// device-layer fixture with a project of one cell map over a 16 x 16 picture
// in the articulated folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/product.h"
#include "graphics/articulated/articulated.h"
#include "graphics/articulated/articulated_render.h"
#include "graphics/articulated/articulated_resources.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "vlib/path_table.h"

namespace articulated_testing {

inline std::string Tag(const std::string& name, const std::string& body) {
    return "<" + name + ">" + body + "</" + name + ">";
}

// A normal, shown part; `extra` adds elements.
inline std::string Part(const std::string& name, int index, int parent,
                        const std::string& extra = "") {
    return Tag("value", Tag("name", name) + Tag("arrayIndex", std::to_string(index)) +
                            Tag("parentIndex", std::to_string(parent)) + Tag("type", "normal") +
                            Tag("show", "1") + extra);
}

inline std::string Key(int time, const std::string& value, const std::string& ip = "linear") {
    return "<key time=\"" + std::to_string(time) + "\" ipType=\"" + ip + "\">" +
           Tag("value", value) + "</key>";
}

inline std::string Attribute(const std::string& tag, const std::string& keys) {
    return "<attribute tag=\"" + tag + "\">" + keys + "</attribute>";
}

// A part animation. A part without a HIDE key stays hidden, so every part
// shows from frame 0 unless its attributes hide it; with `cell` it shows cell
// "a".
inline std::string PartAnime(const std::string& part, const std::string& attributes,
                             bool cell = true) {
    std::string keys =
        cell ? Attribute("CELL", Key(0, Tag("mapId", "0") + Tag("name", "a"), "none")) : "";
    if (attributes.find("\"HIDE\"") == std::string::npos)
        keys += Attribute("HIDE", Key(0, "0", "none"));
    return Tag("partAnime", Tag("partName", part) + Tag("attributes", keys + attributes));
}

inline std::string Anime(const std::string& name, int fps, int frames, const std::string& parts) {
    return Tag("anime", Tag("name", name) +
                            Tag("settings", Tag("fps", std::to_string(fps)) +
                                                Tag("frameCount", std::to_string(frames))) +
                            Tag("partAnimes", parts));
}

inline std::string PackXml(const std::string& name, const std::string& parts,
                           const std::string& animes, const std::string& sort = "prio") {
    return Tag("SpriteStudioAnimePack",
               Tag("settings", Tag("fps", "10") + Tag("sortMode", sort)) + Tag("name", name) +
                   Tag("Model", Tag("partList", parts)) +
                   Tag("cellmapNames", Tag("value", "Cells.ssce")) + Tag("animeList", animes));
}

inline std::string ProjectXml(const std::vector<std::string>& packs,
                              const std::vector<std::string>& cell_maps = {"cells.ssce"}) {
    std::string pack_names, map_names;
    for (const auto& p : packs) pack_names += Tag("value", p);
    for (const auto& c : cell_maps) map_names += Tag("value", c);
    return Tag("SpriteStudioProject",
               Tag("cellmapNames", map_names) + Tag("animepackNames", pack_names));
}

// Cells "a" (0, 0), "b" (8, 0), "c" (0, 8) and "12" (8, 8), each 8 x 8, of
// "cells.png".
inline std::string CellMapXml(const std::string& name = "cells",
                              const std::string& image = "cells.png",
                              const std::string& extra = "") {
    auto cell = [](const char* n, const char* pos) {
        return Tag("cell",
                   Tag("name", n) + Tag("pos", pos) + Tag("size", "8 8") + Tag("pivot", "0 0"));
    };
    return Tag("SpriteStudioCellMap",
               Tag("name", name) + Tag("imagePath", image) + Tag("pixelSize", "16 16") + extra +
                   Tag("cells",
                       cell("a", "0 0") + cell("b", "8 0") + cell("c", "0 8") + cell("12", "8 8")));
}

class ArticulatedTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
        reset_articulated_resources_for_testing();
        articulated::reset_articulated_camera_for_testing();
    }
    void TearDown() override {
        reset_articulated_resources_for_testing();
        articulated::reset_articulated_camera_for_testing();
        GraphicsTest::TearDown();
    }

    // A text file at a system path relative to the program folder.
    void Write(const std::string& path, const std::string& text) {
        AddFile(path, {text.begin(), text.end()});
    }
    // The system path of a file relative to the program folder.
    std::string Full(const std::string& path) const {
        return win::ToNarrow(win::kCodePageShiftJis, win::GetProgramFolder()) + "\\" + path;
    }
    // "articulated\<name>.sspj" with the given packs ("<pack>.ssae" beside
    // it) and the cell map of CellMapXml over a white 16 x 16 picture.
    void AddProject(const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& packs) {
        std::vector<std::string> names;
        for (const auto& [pack, xml] : packs) {
            names.push_back(pack + ".ssae");
            Write("articulated\\" + pack + ".ssae", xml);
        }
        Write("articulated\\" + name + ".sspj", ProjectXml(names));
        Write("articulated\\cells.ssce", CellMapXml());
        AddFile("articulated\\cells.png", Png(std::vector<std::uint32_t>(256, 0xFFFFFFFF), 16, 16));
    }
    // A player of a one-pack project whose pack holds `parts` and `animes`.
    std::shared_ptr<articulated::CArticulated> Player(const std::string& parts,
                                                      const std::string& animes,
                                                      const std::string& sort = "prio") {
        AddProject("fig", {{"pack", PackXml("pack", parts, animes, sort)}});
        return articulated::CArticulated::Create("fig");
    }
};

}  // namespace articulated_testing
