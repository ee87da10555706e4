#pragma once
// Named textures uploaded once at start-up and released with their owners.
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pictures/decoded_images.h"
#include "pictures/images.h"
#include "shell/platform.h"

namespace orvane {

struct Texture {
  Texture(Platform& owner, std::string texture_name, ImTextureID texture_id, std::uint32_t pixels_wide,
          std::uint32_t pixels_high)
      : platform(&owner), name(std::move(texture_name)), id(texture_id), width(pixels_wide), height(pixels_high) {}
  ~Texture() { platform->release_texture(id); }
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  Platform* platform;
  std::string name;
  ImTextureID id;
  std::uint32_t width;
  std::uint32_t height;
};

// Reference-counted; empty when the image could not be decoded or uploaded.
using TextureHandle = std::shared_ptr<const Texture>;

// Uploads decoded pixels under a name.
TextureHandle upload_texture(Platform& platform, std::string_view name, const RgbaImage& image);

// Takes an embedded picture from `pictures` (see take_decoded) and uploads
// it; empty on any failure.
TextureHandle load_texture(Platform& platform, DecodeQueue* pictures, std::string_view name, std::string_view path);

// The greyed macOS badge, from the same decode as the colour badge: the
// pixels are greyed where they are when nothing else holds them any more,
// else in a copy. Empty when the picture does not decode or upload.
TextureHandle load_greyscale_texture(Platform& platform, DecodeQueue* pictures, std::string_view name,
                                     std::string_view path);

}  // namespace orvane
