#include "shell/icon_image.hpp"

#include <utility>

namespace shell {

IconImage IconImage::borrowed(std::span<const std::uint8_t> pixels, std::uint32_t width,
                              std::uint32_t height) {
    IconImage image;
    image.width_ = width;
    image.height_ = height;
    image.borrowed_ = true;
    image.view_ = pixels;
    return image;
}

IconImage IconImage::owned(std::vector<std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height) {
    IconImage image;
    image.width_ = width;
    image.height_ = height;
    image.owned_ = std::move(pixels);
    return image;
}

// Built from the range rather than copy-constructed, so the new buffer holds exactly the
// bytes and no spare capacity of the source.
IconImage::IconImage(const IconImage& other)
    : width_(other.width_),
      height_(other.height_),
      borrowed_(other.borrowed_),
      view_(other.view_),
      owned_(other.owned_.begin(), other.owned_.end()) {}

IconImage& IconImage::operator=(const IconImage& other) {
    if (this != &other) {
        IconImage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

IconImage::IconImage(IconImage&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      borrowed_(std::exchange(other.borrowed_, false)),
      view_(std::exchange(other.view_, {})),
      owned_(std::move(other.owned_)) {
    other.owned_.clear();
}

IconImage& IconImage::operator=(IconImage&& other) noexcept {
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        borrowed_ = std::exchange(other.borrowed_, false);
        view_ = std::exchange(other.view_, {});
        owned_ = std::move(other.owned_);
        other.owned_.clear();
    }
    return *this;
}

}  // namespace shell
