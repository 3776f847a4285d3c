/*
 * Answers with the override tag while one is set, otherwise with the system's language, read
 * afresh on each call.
 */
#include "editor/DisplayLanguage.h"

#include <optional>

namespace
{
std::optional<juce::String>& chosenLanguage()
{
    static std::optional<juce::String> language;
    return language;
}
} // namespace

juce::String DisplayLanguage::get()
{
    if (const auto& chosen = chosenLanguage())
        return *chosen;

    return juce::SystemStats::getDisplayLanguage();
}

void DisplayLanguage::setOverride (const juce::String& languageTag)
{
    // An empty tag still counts as an override.
    chosenLanguage() = languageTag;
}

void DisplayLanguage::clearOverride()
{
    chosenLanguage().reset();
}
