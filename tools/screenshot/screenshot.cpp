// embertrail-screenshot: saves the whole X screen as a PNG, for the headless run's pictures.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the zero bits below a channel's mask: 0xff0000 gives 16 and 0x0000ff gives 0. The test
// for zero comes first because an empty mask would otherwise loop forever.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The screen as 8-bit RGB rows, read through the visual's masks so any TrueColor depth works.
std::vector<unsigned char> capture(Display* display, int& width, int& height) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, root, 0, 0, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (image == nullptr) throw std::runtime_error("the X server gave no image of the screen");
    const int redShift = shiftOf(image->red_mask);
    const int greenShift = shiftOf(image->green_mask);
    const int blueShift = shiftOf(image->blue_mask);
    // Three bytes a pixel with no padding between rows, the layout writePng expects. Starting from
    // size_t keeps the product out of int arithmetic.
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // XGetPixel hides the byte order and the bits per pixel of the image, which differ
            // between servers.
            const unsigned long pixel = XGetPixel(image, x, y);
            // On a screen 1024 wide, the pixel at x = 2, y = 1 begins at byte (1024 + 2) * 3 =
            // 3078.
            unsigned char* out = &rgb[(std::size_t(y) * width + x) * 3];
            // With the red mask 0xff0000, the pixel 0x336699 is cut to 0x330000 and shifted down
            // by 16 to 0x33.
            out[0] = (unsigned char)((pixel & image->red_mask) >> redShift);
            out[1] = (unsigned char)((pixel & image->green_mask) >> greenShift);
            out[2] = (unsigned char)((pixel & image->blue_mask) >> blueShift);
        }
    }
    XDestroyImage(image);
    return rgb;
}

// Throws when the file cannot be opened, encoded or closed. The null handlers leave libpng's own
// in place, which is why its errors arrive by longjmp.
void writePng(const std::string& path, const std::vector<unsigned char>& rgb, int width,
              int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path + ": " + strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    // libpng reports its errors by longjmp; nothing here owns anything but the file and png.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("cannot encode " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Each row starts width * 3 bytes after the one before; libpng takes them from the top
        // down.
        png_write_row(png, &rgb[std::size_t(y) * width * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    // A leading dash counts as an option and brings up the usage, so a file with such a name has
    // to be given as ./-name.png.
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: embertrail-screenshot OUT.png   (the screen of $DISPLAY)\n";
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "embertrail-screenshot: cannot open the display \""
                  << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") << "\"\n";
        return 1;
    }
    try {
        int width = 0;
        int height = 0;
        const auto rgb = capture(display, width, height);
        // The pixels are in rgb by now, so the connection is not needed while the file is written.
        XCloseDisplay(display);
        writePng(argv[1], rgb, width, height);
    } catch (const std::exception& error) {
        std::cerr << "embertrail-screenshot: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
