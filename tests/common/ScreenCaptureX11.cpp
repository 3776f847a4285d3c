#include "tests/common/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace
{
// One connection for the whole test run: a bare virtual display resets, forgetting its atoms,
// when its last client goes (tests/common/VirtualDisplayAtoms.cpp).
Display* connection()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

// Where a colour channel sits in a pixel of the screen's visual, as a shift and a width.
struct Channel
{
    unsigned long mask;

    uint32_t eightBits (unsigned long pixel) const
    {
        if (mask == 0)
            return 0;

        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;

        int bits = 0;
        while (((mask >> (shift + bits)) & 1u) != 0)
            ++bits;

        const auto value = (uint32_t) ((pixel & mask) >> shift);
        return bits >= 8 ? value >> (bits - 8) : (value * 255u) / ((1u << bits) - 1u);
    }
};
} // namespace

ScreenCapture::Pixels ScreenCapture::windowArea (void* nativeWindow, int width, int height)
{
    Pixels pixels;
    auto* display = connection();
    const auto window = (Window) (uintptr_t) nativeWindow;

    if (display == nullptr || window == 0 || width <= 0 || height <= 0)
        return pixels;

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return pixels;

    // Read from the root window: what is on the screen there, whichever window drew it.
    const auto root = DefaultRootWindow (display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child);

    if (rootX < 0 || rootY < 0 || rootX + width > DisplayWidth (display, DefaultScreen (display))
        || rootY + height > DisplayHeight (display, DefaultScreen (display)))
        return pixels;

    XImage* image = XGetImage (display, root, rootX, rootY, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

    const Channel red { image->red_mask }, green { image->green_mask }, blue { image->blue_mask };
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.resize ((size_t) width * (size_t) height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            pixels.rgb[(size_t) y * (size_t) width + (size_t) x] = (red.eightBits (pixel) << 16) | (green.eightBits (pixel) << 8) | blue.eightBits (pixel);
        }

    XDestroyImage (image);
    return pixels;
}
