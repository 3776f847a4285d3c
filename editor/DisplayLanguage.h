#pragma once

#include <juce_core/juce_core.h>

// The user's display language as a language tag such as "ja-JP" or "en-US". The panel's font
// and the dialogs' texts follow it. A chosen tag can stand in for the system's (set and cleared
// on the message thread), so a language can be tried without changing the machine.
class DisplayLanguage
{
public:
    static juce::String get();

    static void setOverride (const juce::String& languageTag);
    static void clearOverride();

private:
    DisplayLanguage() = delete;
};
