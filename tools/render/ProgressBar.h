#pragma once

#include <juce_core/juce_core.h>

// A one-line progress bar on stderr, redrawn in place. It is only drawn when stderr is a
// terminal, so logs and pipes never see it.
class ProgressBar
{
public:
    // Shown when stderr is a terminal and the job is long enough to be worth watching.
    static bool wanted (double audioSeconds);

    ProgressBar (const juce::String& label, bool shown);
    ~ProgressBar();

    void update (double fraction);

    // Removes the bar so the report starts on a clean line.
    void clear();

    ProgressBar (const ProgressBar&) = delete;
    ProgressBar& operator= (const ProgressBar&) = delete;

    static constexpr double minimumAudioSeconds = 3.0;

private:
    juce::String label;
    bool shown;
    bool drawn = false;
    int lastPercent = -1;
};
