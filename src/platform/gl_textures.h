#pragma once
// Textures in the current OpenGL context: straight-alpha RGBA, linear
// min/mag filtering, clamp to edge, no mipmaps.
#include <imgui.h>

#include <cstdint>
#include <optional>

namespace orvane {

std::optional<ImTextureID> upload_gl_texture(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);
void release_gl_texture(ImTextureID id);

}  // namespace orvane
