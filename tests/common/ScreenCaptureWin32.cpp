/*
 * Copies a rectangle of the screen into a 32-bit bitmap whose memory can be read directly, then
 * into the returned pixels. A failure along the way leaves them empty, and the GDI objects are
 * released on the way out.
 */
#include "tests/common/ScreenCapture.h"

#include <windows.h>

ScreenCapture::Pixels ScreenCapture::windowArea (void* nativeWindow, int width, int height)
{
    Pixels pixels;
    const auto window = static_cast<HWND> (nativeWindow);

    if (window == nullptr || width <= 0 || height <= 0 || ! IsWindowVisible (window))
        return pixels;

    // Copied from the screen's device context: what is on the screen there, whichever window
    // drew it.
    POINT topLeft { 0, 0 };
    ClientToScreen (window, &topLeft);

    // On a screen 1920 wide, a left edge at 1900 with a width of 100 reaches 2000, so the result
    // is empty.
    if (topLeft.x < 0 || topLeft.y < 0 || topLeft.x + width > GetSystemMetrics (SM_CXSCREEN)
        || topLeft.y + height > GetSystemMetrics (SM_CYSCREEN))
        return pixels;

    HDC screen = GetDC (nullptr);
    HDC copy = CreateCompatibleDC (screen);

    BITMAPINFO format {};
    format.bmiHeader.biSize = sizeof (format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;   // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);

    if (bitmap != nullptr && bits != nullptr)
    {
        const auto previous = SelectObject (copy, bitmap);

        if (BitBlt (copy, 0, 0, width, height, screen, topLeft.x, topLeft.y, SRCCOPY))
        {
            // GDI may batch its drawing; the copy must be finished before the bitmap's memory is
            // read.
            GdiFlush();
            const auto* source = static_cast<const uint32_t*> (bits);
            pixels.width = width;
            pixels.height = height;
            pixels.rgb.assign (source, source + (size_t) width * (size_t) height);

            // The top byte carries no colour, so clearing it lets pixels be compared as plain
            // 0x00RRGGBB values.
            for (auto& pixel : pixels.rgb)
                pixel &= 0x00ffffffu;
        }

        // A bitmap can't be deleted while it is selected into a device context.
        SelectObject (copy, previous);
    }

    if (bitmap != nullptr)
        DeleteObject (bitmap);

    DeleteDC (copy);
    ReleaseDC (nullptr, screen);
    return pixels;
}
