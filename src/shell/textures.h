#pragma once
// Named textures uploaded once at start-up and released with their owners.
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shell/platform.h"
#include "shell/images.h"

namespace orvane {

struct Texture {
  Texture(Platform& platform, std::string name, ImTextureID id, std::uint32_t width, std::uint32_t height)
      : platform(&platform), name(std::move(name)), id(id), width(width), height(height) {}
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

// Decodes an embedded image and uploads it; empty on any failure.
TextureHandle load_texture(Platform& platform, std::string_view name, std::string_view path);

// The greyed macOS badge: the file is decoded again on its own, so a failure
// of the colour texture's upload cannot take the grey one along.
TextureHandle load_greyscale_texture(Platform& platform, std::string_view name, std::string_view path);

}  // namespace orvane
