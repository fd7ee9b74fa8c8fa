// The shared resources of articulated figures: one loaded and prepared
// project per project file, shared by every player of it, and one texture
// per cell-map picture, shared by every project. Both caches keep weak
// references; dead entries are purged in batches.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "graphics/articulated/articulated_data.h"

namespace articulated::shared {

// The prepared project of a resolved path (see ResolveArticulatedPath),
// loaded on first use; empty, after the log line "articulated::shared::
// GetProject: error: Articulated project load error. "<path>"", when it does
// not load. Runs under the articulated resource lock (taken before the
// texture layer's).
std::shared_ptr<SsProject> GetProject(const std::string& path);

}  // namespace articulated::shared

// The canonical, lower-case full path of a project: a relative name is looked
// up in the articulated folder (".sspj", else ".bpj").
std::string ResolveArticulatedPath(std::string_view path);
// The cache key of a resolved path: the rest after the articulated folder or
// the program folder, else the whole path.
std::string MakeArticulatedKey(const std::string& resolved);
// The resolved folder of a resource path category, with a trailing
// backslash; computed once per category.
std::string ArticulatedFolderOf(int category);
// Removes the expired entries of both caches.
void PurgeArticulatedCaches();

// Name lookups over prepared data: packs and animations by name in any letter
// case, cells by their exact name. Null when there is none.
const SsAnimePack* FindAnimePack(const SsProject& project, std::string_view name);
const SsAnimation* FindAnimation(const SsAnimePack& pack, std::string_view name);
const SsCell* FindCell(const SsCellMap& map, std::string_view name);

// Prepares a loaded project for playback: name indexes, part and parent
// links, the cell maps each pack uses, textures and their coordinate scales.
// `path` is the project file's resolved path.
void PrepareArticulatedProject(SsProject& project, const std::string& path);

// Entries in the project cache, the texture cache (live or not).
std::size_t articulated_project_cache_size();
std::size_t articulated_texture_cache_size();
// Tests: empty caches and forgotten folders.
void reset_articulated_resources_for_testing();
