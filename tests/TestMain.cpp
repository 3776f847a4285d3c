#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One framework initialisation for the whole test run: message manager, image cache and fonts
// are created once, as they are in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
