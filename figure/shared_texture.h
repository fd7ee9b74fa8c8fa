// Textures that the figures' shadows, loci and patterns hold by shared
// reference: loaded through the texture cache, released when the last
// holder lets go.
#pragma once

#include <memory>
#include <string>

class D3DTexture;

namespace vessik::puppet {

// The texture of the file at `path` (a resolved resource path), or null when
// it cannot be loaded.
std::shared_ptr<D3DTexture> load_shared_texture(const std::string& path);

}  // namespace vessik::puppet
