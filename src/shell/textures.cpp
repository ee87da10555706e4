#include "shell/textures.h"

#include "pictures/greyscale.h"

namespace orvane {

TextureHandle upload_texture(Platform& platform, std::string_view name, const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return nullptr;
  std::string n(name);
  const auto id = platform.upload_texture(n, image.pixels.data(), image.width, image.height);
  if (!id) return nullptr;
  return std::make_shared<const Texture>(platform, std::move(n), *id, image.width, image.height);
}

TextureHandle load_texture(Platform& platform, DecodeQueue* pictures, std::string_view name, std::string_view path) {
  const SharedImage image = take_decoded(pictures, path);
  if (!image) return nullptr;
  return upload_texture(platform, name, *image);
}

TextureHandle load_greyscale_texture(Platform& platform, DecodeQueue* pictures, std::string_view name,
                                     std::string_view path) {
  SharedImage image = take_decoded(pictures, path);
  if (!image) return nullptr;
  // The colour badge has been uploaded by now, so its pixels are usually ours
  // alone and can be greyed where they are.
  if (image.use_count() > 1) image = std::make_shared<RgbaImage>(*image);
  make_greyscale(*image);
  return upload_texture(platform, name, *image);
}

}  // namespace orvane
