/*
 * Uploads RGBA pixels into a new texture in the current OpenGL context, or deletes one; the
 * ImTextureID carries the GL texture name cast through uintptr_t, and release_gl_texture undoes
 * that same cast.
 */
#include "platform/gl_textures.h"

#include <SDL_opengl.h>

namespace orvane {

std::optional<ImTextureID> upload_gl_texture(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id == 0) return std::nullopt;
  GLint previous = 0;
  // The previous binding is read so it can be restored after the upload.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, id);
  // Set before the upload, so the driver never allocates a mipmap chain.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows of 4-byte pixels are always 4-aligned, so any width reads tightly packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  // On an error the new texture is deleted and nullopt returned.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &id);
    return std::nullopt;
  }
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

void release_gl_texture(ImTextureID id) {
  const GLuint name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
  glDeleteTextures(1, &name);
}

}  // namespace orvane
