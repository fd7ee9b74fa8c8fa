// Textures that load their picture once, the first time they are needed: a
// failed load is remembered and never tried again. The file texture loads by
// file name through the texture cache under the texture-load lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class D3DTexture;

namespace vessik::graphic {

class texture_t {
public:
    texture_t() = default;
    virtual ~texture_t();
    texture_t(const texture_t&) = delete;
    texture_t& operator=(const texture_t&) = delete;

    // Loads on the first call: true while the texture is loaded (state 1),
    // false after a failure (state -1), which no later call retries.
    bool ensure_loaded();
    // 0 not tried, 1 loaded, -1 failed.
    int state() const { return state_; }
    D3DTexture* texture() const { return texture_; }
    // The allocated surface (which may exceed the picture) and the picture's
    // own size; 0 until loaded.
    std::uint32_t surface_width() const;
    std::uint32_t surface_height() const;
    std::uint32_t picture_width() const;
    std::uint32_t picture_height() const;

protected:
    // The loaded texture holding one reference for this object, or null.
    virtual D3DTexture* load() = 0;

private:
    int state_ = 0;
    D3DTexture* texture_ = nullptr;
};

class file_texture_t : public texture_t {
public:
    // mip_levels: the texture's own mip-level count, used when mipmapping is
    // on ("MipMap"); 1 otherwise.
    explicit file_texture_t(std::string path, std::uint32_t mip_levels = 1);
    const std::string& path() const { return path_; }

protected:
    D3DTexture* load() override;

private:
    std::string path_;
    std::uint32_t mip_levels_;
};

// Held by file textures while they load, so that the global mip-level
// setting they change stays theirs for the load.
std::recursive_mutex& texture_load_lock();

}  // namespace vessik::graphic
