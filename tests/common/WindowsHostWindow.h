#pragma once

#include <cstdint>

// What a Windows host does with its own windows that the framework's hosting leaves out, for the
// tests that show a plug-in's panel in a host window under Windows (or Wine).
namespace WindowsHostWindow
{
// Declares the process aware of each monitor's DPI, as DPI-aware hosts do in their manifests: its
// windows then have the display's DPI, which a plug-in's panel reads from the window it is put in.
// To be called before the first window is made.
void becomePerMonitorDpiAware();

// The DPI Windows gives window; 96 is 100 %.
int dotsPerInchOf (void* window);

// Paints window and every window in it afresh, at once: a host showing its window anew.
void redrawWithEverythingInIt (void* window);

// Fills window and every window in it with one colour (0x00RRGGBB) through their own device
// contexts, invalidating nothing: the screen keeps that colour wherever no window paints again,
// so a later look at the screen shows which areas were repainted.
void coverWithColour (void* window, uint32_t rgb);
} // namespace WindowsHostWindow
