/*
 * Draws a text bar on stderr by returning to the start of the line and writing over it. Updates
 * are cheap to call often, since output happens only when the whole percentage changes.
 */
#include "tools/render/ProgressBar.h"

#include <cstdio>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
constexpr int barWidth = 40;

bool stderrIsTerminal()
{
   #if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
   #else
    return isatty (fileno (stderr)) != 0;
   #endif
}
} // namespace

bool ProgressBar::wanted (double audioSeconds)
{
    return audioSeconds > minimumAudioSeconds && stderrIsTerminal();
}

ProgressBar::ProgressBar (const juce::String& labelText, bool shouldShow)
    : label (labelText), shown (shouldShow)
{
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update (double fraction)
{
    if (! shown)
        return;

    const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));

    if (percent == lastPercent)
        return;

    lastPercent = percent;
    const int filled = percent * barWidth / 100;

    const auto line = "\r" + label + " [" + juce::String::repeatedString ("#", filled)
                      + juce::String::repeatedString ("-", barWidth - filled) + "] "
                      + juce::String (percent).paddedLeft (' ', 3) + "%";

    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::clear()
{
    if (! drawn)
        return;

    // The 8 covers what surrounds the bar: \" [\", \"] \", three digits and the percent sign.
    // Changing the line drawn in update() means changing this sum, or leftovers stay on screen.
    const auto blank = "\r" + juce::String::repeatedString (" ", label.length() + barWidth + 8) + "\r";
    std::fputs (blank.toRawUTF8(), stderr);
    std::fflush (stderr);
    drawn = false;
    // Back to -1, so the next update draws even at an unchanged percentage.
    lastPercent = -1;
}
