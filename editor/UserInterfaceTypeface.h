#pragma once

#include <juce_core/juce_core.h>

// The typeface that the framework's default look (and with it every dialog) uses for the user's
// display language. Japanese and Chinese need a face that carries their script: the Windows user
// interface face of the language, or where that is missing (Linux, for one) another face of the
// script that is installed. A face that is not installed is never chosen: on Linux the framework
// would draw nothing at all with it, not even Latin text.
class UserInterfaceTypeface
{
public:
    // The faces for a display language tag, best first; empty when the default face will do.
    // The prefixes "zh" and "ja" are compared case-sensitively.
    static juce::StringArray candidatesFor (const juce::String& language);

    // The first candidate among the installed faces, or empty when none is installed.
    static juce::String firstInstalled (const juce::StringArray& candidates, const juce::StringArray& installedFaces);

    // The face to set for the language on this machine, or empty to leave the default alone.
    static juce::String chooseFor (const juce::String& language);

private:
    UserInterfaceTypeface() = delete;
};
