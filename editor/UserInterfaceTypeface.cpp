#include "editor/UserInterfaceTypeface.h"

#include <juce_graphics/juce_graphics.h>

juce::StringArray UserInterfaceTypeface::candidatesFor (const juce::String& language)
{
    // The framework on Linux reads only single-face font files (.ttf, .otf), so the Noto CJK
    // collections (.ttc) may be invisible to it; the IPA faces are plain .ttf files.
    if (language.startsWith ("zh"))
        return { "Microsoft YaHei UI", "Noto Sans CJK SC" };

    if (language.startsWith ("ja"))
        return { "Meiryo UI", "Noto Sans CJK JP", "IPAPGothic" };

    return {};
}

juce::String UserInterfaceTypeface::firstInstalled (const juce::StringArray& candidates,
                                                    const juce::StringArray& installedFaces)
{
    for (const auto& candidate : candidates)
        if (installedFaces.contains (candidate))
            return candidate;

    return {};
}

juce::String UserInterfaceTypeface::chooseFor (const juce::String& language)
{
    const auto candidates = candidatesFor (language);

    // Listing the installed faces takes a moment, so only languages that need a face ask.
    if (candidates.isEmpty())
        return {};

    return firstInstalled (candidates, juce::Font::findAllTypefaceNames());
}
