#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

// The pictures --frames-to writes, read back whole; its user links PNG::PNG.
namespace pngpicture {

struct Picture {
    int width = 0;
    int height = 0;
    //! Three bytes a pixel, row after row from the top.
    std::vector<unsigned char> rgb;
    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && rgb == other.rgb;
    }
};

//! The PNG at path as RGB; an empty picture when it cannot be read.
inline Picture read(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return {};
    picture.width = int(image.width);
    picture.height = int(image.height);
    return picture;
}

//! Where --frames-to DIR puts frame's picture.
inline std::string nameOf(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    return folder + name;
}

}  // namespace pngpicture
