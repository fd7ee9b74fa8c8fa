/*
 * Loads articulated projects and their cell-map pictures on demand and links the loaded data for
 * fast lookup. GetProject reduces a resolved path to a cache key, returns the live project if
 * there is one, and otherwise loads the XML, prepares it and records it. Preparation gives each
 * cell map its texture and coordinate scale, then ties the packs' animations to parts, parents and
 * cell maps. The Find functions read the indexes built there, so they find nothing in a project
 * that was not prepared. The caches and folder names sit in one static state behind a recursive
 * lock.
 */
#include "graphics/articulated/articulated_resources.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include "app/settings_values.h"
#include "core/log.h"
#include "graphics/articulated/articulated_xml.h"
#include "graphics/device/d3d_texture.h"
#include "platform/win/code_page.h"
#include "platform/win/path.h"
#include "vlib/path_table.h"

namespace {

// FNV-1a over the key's bytes.
struct KeyHash {
    // The bytes are taken as unsigned so that those above 0x7f, as in double-byte names, are not
    // sign-extended into the upper bits of the hash.
    std::size_t operator()(const std::string& key) const {
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// How many project-cache entries may come or go between two purges.
constexpr std::ptrdiff_t kPurgeSlack = 15;

struct Resources {
    // Recursive because GetProject holds it while it calls MakeArticulatedKey and
    // PurgeArticulatedCaches, which lead to the same lock on the same thread.
    std::recursive_mutex lock;
    std::unordered_map<std::string, std::weak_ptr<SsProject>, KeyHash> projects;
    std::unordered_map<std::string, std::weak_ptr<D3DTexture>, KeyHash> textures;
    // Project entries left after the last purge; GetProject measures growth from here.
    std::size_t count_at_purge = 0;
    std::map<int, std::string> folders;
};

Resources& State() {
    static Resources resources;
    return resources;
}

// Pack, animation and cell-map names are indexed through this, so a lookup must lower its name the
// same way to match.
std::string Lower(std::string_view text) {
    return win::LowerCaseAscii932(text);
}

// The folder part of a path, with its separator.
std::string FolderPart(const std::string& path) {
    return path.substr(0, win::PathFindFileName(std::string_view(path)));
}

// Takes over the caller's reference: the last shared pointer to go calls Release instead of
// deleting the object.
SsTexturePtr ShareTexture(D3DTexture* texture) {
    return SsTexturePtr(texture, [](D3DTexture* t) { t->Release(); });
}

// GetTextureByName with the given logging; null on failure.
SsTexturePtr LoadTexture(const std::string& path, bool quiet) {
    const std::int32_t log_was = log_enabled;
    if (quiet) log_enabled = 0;
    D3DTexture* texture = nullptr;
    const gpu::Hresult hr =
        GetTextureByName(path.c_str(), &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kDefault);
    // Restored before the result is tested, so that a failed quiet load does not leave logging off
    // for the rest of the program.
    log_enabled = log_was;
    if (hr < 0 || texture == nullptr) return nullptr;
    return ShareTexture(texture);
}

// A zero divisor gives 0, so a texture with an unset size yields a zero scale instead of infinity.
float Ratio(std::uint32_t a, std::uint32_t b) {
    return b == 0 ? 0.0f : static_cast<float>(a) / static_cast<float>(b);
}

// Reads and writes the texture cache without locking; GetProject already holds the lock when it
// gets here. If two cells share a name, the first one stays in the index.
void PrepareCellMap(SsCellMap& map, const std::string& image_folder) {
    for (const auto& cell : map.cells) map.cellIndex.emplace(cell->name, cell.get());
    const std::string texture_path = win::PathCombine(image_folder, map.imagePath);
    const std::string key = MakeArticulatedKey(ResolveArticulatedPath(texture_path));
    Resources& state = State();
    // The lookup itself creates an entry. If loading then fails, it stays empty, counts as
    // expired, and the next request tries the load again.
    if (auto live = state.textures[key].lock()) {
        map.texture = std::move(live);
    } else {
        // The mip level count is a global that the loader is meant to see only for this picture,
        // so the old value is put back after both attempts.
        const std::uint32_t levels_were = TextureMipLevels;
        TextureMipLevels = settings_values().MipMap ? 3 : 1;
        // A picture kept beside the project's images by file name alone is
        // tried first, silently; the path as written only after that.
        const std::size_t name_at = win::PathFindFileName(std::string_view(map.imagePath));
        // For "sub\a.png" name_at is 4 and "a.png" in the image folder is tried first. At 0 the
        // path has no folder part and both attempts would name the same file.
        if (name_at > 0)
            map.texture =
                LoadTexture(win::PathCombine(image_folder, map.imagePath.substr(name_at)), true);
        if (!map.texture) map.texture = LoadTexture(texture_path, false);
        TextureMipLevels = levels_were;
        if (map.texture) state.textures[key] = map.texture;
    }
    if (map.texture) {
        const D3DTexture& t = *map.texture;
        // Converts picture pixels to texture coordinates, allowing for a picture stored at reduced
        // size. With an image 1000 wide, content 500 and texture 512, the scale is 0.5 / 512, so x
        // = 1000 maps to 500 / 512, about 0.977.
        map.uvScale.x = Ratio(t.content_width, t.image_width) * Ratio(1, t.texture_width);
        map.uvScale.y = Ratio(t.content_height, t.image_height) * Ratio(1, t.texture_height);
    } else {
        map.uvScale = {};
    }
}

// The part animation of `animation` for the nearest animated ancestor of
// `part`. A parent chain that loops ends after as many steps as there are
// parts.
const SsPartAnime* FindParentAnime(const SsAnimePack& pack, const SsAnimation& animation,
                                   const SsPart& part) {
    const auto& parts = pack.Model.partList;
    auto by_index = [&](std::int32_t index) -> const SsPart* {
        for (const auto& p : parts)
            if (p->arrayIndex == index) return p.get();
        return nullptr;
    };
    std::int32_t index = part.parentIndex;
    // Ancestors without a part animation are stepped over: if part 5 has parent 3, which is not
    // animated, and 3 has parent 1, which is, the result is the animation of part 1.
    for (std::size_t steps = 0; index != -1 && steps < parts.size(); ++steps) {
        for (const auto& pa : animation.partAnimes)
            if (pa->part != nullptr && pa->part->arrayIndex == index) return pa.get();
        const SsPart* parent = by_index(index);
        if (parent == nullptr) return nullptr;
        index = parent->parentIndex;
    }
    return nullptr;
}

void PreparePack(SsAnimePack& pack,
                 const std::unordered_map<std::string, const SsCellMap*>& cell_maps) {
    std::unordered_map<std::string, const SsPart*> parts;
    for (const auto& part : pack.Model.partList) parts.emplace(part->name, part.get());
    for (const auto& animation : pack.animeList) {
        pack.animationIndex.emplace(Lower(animation->name), animation.get());
        for (const auto& pa : animation->partAnimes) {
            // Moves the cell attributes to the front while both groups keep their own order, so a
            // walk over the list meets the cell first.
            std::stable_partition(pa->attributes.begin(), pa->attributes.end(),
                                  [](const auto& a) { return a->tag == kSsCell; });
            const auto found = parts.find(pa->partName);
            // A name that matches no part leaves null here, which the parent search below has to
            // test for.
            pa->part = found == parts.end() ? nullptr : found->second;
        }
        // A separate pass, because FindParentAnime reads the part links of the other entries and
        // needs them all set.
        for (const auto& pa : animation->partAnimes)
            if (pa->part != nullptr && pa->part->parentIndex != -1)
                pa->parent = FindParentAnime(pack, *animation, *pa->part);
    }
    // Skipped when the counts already agree. A name without a cell map still pushes null, so that
    // positions in cellMaps keep matching those in cellmapNames.
    if (pack.cellMaps.size() != pack.cellmapNames.size()) {
        pack.cellMaps.clear();
        for (const std::string& name : pack.cellmapNames) {
            std::string stem = name.substr(0, win::PathFindExtension(std::string_view(name)));
            const auto found = cell_maps.find(Lower(stem));
            pack.cellMaps.push_back(found == cell_maps.end() ? nullptr : found->second);
        }
    }
}

}  // namespace

// Canonicalizing and lowering make different spellings of one path compare equal, which the cache
// keys depend on.
std::string ResolveArticulatedPath(std::string_view path) {
    std::string full(path);
    if (win::PathIsRelative(path))
        full = CPathTable::Get(path_category::kArticulated, std::string(path).c_str());
    return Lower(win::PathCanonicalize(full));
}

std::string ArticulatedFolderOf(int category) {
    Resources& state = State();
    std::lock_guard hold(state.lock);
    const auto found = state.folders.find(category);
    if (found != state.folders.end()) return found->second;
    std::string buffer(kPathBufferLength, '\0');
    // The "_" is only a placeholder file name to get a full path formatted; FolderPart cuts it off
    // again.
    CPathTable::Format(buffer.data(), buffer.size(), CPathTable::resources(), category, "_");
    std::string folder = FolderPart(buffer.c_str());
    if (folder.empty() || folder.back() != '\\') folder.push_back('\\');
    folder = ResolveArticulatedPath(folder);
    // Checked again because resolving may drop the separator. MakeArticulatedKey needs it, or a
    // folder "c:\art" would also match "c:\art2\x".
    if (folder.back() != '\\') folder.push_back('\\');
    state.folders.emplace(category, folder);
    return folder;
}

// Expects the lower-case output of ResolveArticulatedPath, since the prefix test is
// case-sensitive. With the folder "c:\art\", "c:\art\hero\a.sspj" becomes "hero\a.sspj". The
// articulated folder is tried first and wins when both match.
std::string MakeArticulatedKey(const std::string& resolved) {
    for (int category : {static_cast<int>(path_category::kArticulated),
                         static_cast<int>(path_category::kProgramFile)}) {
        const std::string folder = ArticulatedFolderOf(category);
        if (resolved.starts_with(folder)) return resolved.substr(folder.size());
    }
    return resolved;
}

void PurgeArticulatedCaches() {
    Resources& state = State();
    std::lock_guard hold(state.lock);
    std::erase_if(state.projects, [](const auto& entry) { return entry.second.expired(); });
    std::erase_if(state.textures, [](const auto& entry) { return entry.second.expired(); });
    state.count_at_purge = state.projects.size();
}

// The indexes hold raw pointers into the project, so they are valid only while it lives and its
// lists keep their elements. For duplicate names the first entry is kept.
void PrepareArticulatedProject(SsProject& project, const std::string& path) {
    std::unordered_map<std::string, const SsCellMap*> cell_maps;
    for (const auto& map : project.cellMaps) cell_maps.emplace(Lower(map->name), map.get());
    const std::string image_folder =
        Lower(win::PathCombine(FolderPart(path), project.imageBaseDirectory));
    for (const auto& map : project.cellMaps) PrepareCellMap(*map, image_folder);
    for (const auto& pack : project.animePacks) {
        project.animePackIndex.emplace(Lower(pack->name), pack.get());
        PreparePack(*pack, cell_maps);
    }
}

namespace articulated::shared {

std::shared_ptr<SsProject> GetProject(const std::string& path) {
    Resources& state = State();
    std::lock_guard hold(state.lock);
    // This reference stays valid while other entries are added, as unordered_map does not move its
    // elements on a rehash.
    std::weak_ptr<SsProject>& entry = state.projects[MakeArticulatedKey(path)];
    if (auto live = entry.lock()) return live;
    std::shared_ptr<SsProject> project = LoadProjectXml(path.c_str());
    if (!project) {
        log_printf("%s: error: %s \"%s\"", "articulated::shared::GetProject",
                   "Articulated project load error.", path.c_str());
        return nullptr;
    }
    PrepareArticulatedProject(*project, path);
    // Stored only after preparation, so the cache never hands out a half-linked project. It also
    // has to precede the purge, which would otherwise remove this still empty entry.
    entry = project;
    // Signed, since an unsigned difference would wrap if the count had dropped. Starting from 0, a
    // load that brings the map to 15 entries does not purge; one that brings it to 16 does.
    const auto change = static_cast<std::ptrdiff_t>(state.projects.size()) -
                        static_cast<std::ptrdiff_t>(state.count_at_purge);
    if (change > kPurgeSlack || change < -kPurgeSlack) PurgeArticulatedCaches();
    return project;
}

}  // namespace articulated::shared

// The result belongs to the project, so the caller must keep its shared pointer for as long as it
// uses the pack.
const SsAnimePack* FindAnimePack(const SsProject& project, std::string_view name) {
    const auto found = project.animePackIndex.find(Lower(name));
    return found == project.animePackIndex.end() ? nullptr : found->second;
}

const SsAnimation* FindAnimation(const SsAnimePack& pack, std::string_view name) {
    const auto found = pack.animationIndex.find(Lower(name));
    return found == pack.animationIndex.end() ? nullptr : found->second;
}

const SsCell* FindCell(const SsCellMap& map, std::string_view name) {
    const auto found = map.cellIndex.find(std::string(name));
    return found == map.cellIndex.end() ? nullptr : found->second;
}

std::size_t articulated_project_cache_size() {
    std::lock_guard hold(State().lock);
    return State().projects.size();
}

std::size_t articulated_texture_cache_size() {
    std::lock_guard hold(State().lock);
    return State().textures.size();
}

// Projects and textures still held elsewhere stay alive; only the caches forget them, so the next
// request loads a new copy.
void reset_articulated_resources_for_testing() {
    Resources& state = State();
    std::lock_guard hold(state.lock);
    state.projects.clear();
    state.textures.clear();
    state.count_at_purge = 0;
    state.folders.clear();
}
