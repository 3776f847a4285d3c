// How the panel finds its parameters: by ID and by name, and the panel's font for the display
// language. The "ParamError" boxes for parameters it does not know are in ParamErrorBoxTest.cpp.

#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "editor/DisplayLanguage.h"

namespace
{

// The framework's default sans-serif font (built from options since JUCE 8).
juce::Font defaultSansSerif (float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
   #else
    return juce::Font (height);
   #endif
}
} // namespace

TEST (PanelBinding, AControlWhoseParameterCannotBeFoundByNameSendsNothing)
{
    PalveroAudioProcessor processor;
    InspectableEditor editor (processor);
    HostRecorder host (processor);

    auto* amount = dynamic_cast<juce::Slider*> (editor.childNamed ("Amount"));
    ASSERT_NE (nullptr, amount);
    EXPECT_EQ (processor.amountParam, editor.findFloatParameter (*amount));
    auto* power = dynamic_cast<juce::Button*> (editor.childNamed ("Enable"));
    ASSERT_NE (nullptr, power);
    EXPECT_EQ (processor.enableParam, editor.findBoolParameter (*power));
    power->setName ("Amount");   // found by name, but not a switch
    EXPECT_EQ (nullptr, editor.findBoolParameter (*power));
    power->setName ("Enable");

    amount->setName ("Amount (renamed)");
    EXPECT_EQ (nullptr, editor.findFloatParameter (*amount));
    amount->setValue (0.9, juce::sendNotificationSync);

    EXPECT_TRUE (host.events.empty());
    EXPECT_FLOAT_EQ (0.5f, processor.amountParam->get());
}

TEST (PanelBinding, DefaultFontFollowsTheDisplayLanguageAndAlwaysDrawsText)
{
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    auto defaultTypefaceName = [&look] { return look.getTypefaceForFont (defaultSansSerif (14.0f)).get()->getName(); };
    const auto systemDefault = defaultTypefaceName();

    // How much of a line of text the default look draws.
    auto inkOfText = []
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (defaultSansSerif (20.0f));
            g.drawText ("Version:1.0.1", 0, 0, 200, 40, juce::Justification::centredLeft);
        }
        int ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
        return ink;
    };

    // The Windows interface face of the language where it is installed.
    struct Case { const char* language; const char* windowsTypeface; };
    const Case cases[] = {
        { "ja-JP", "Meiryo UI" }, { "ja", "Meiryo UI" },   { "zh-CN", "Microsoft YaHei UI" }, { "zh-TW", "Microsoft YaHei UI" },
        { "en-US", nullptr },     { "fr-FR", nullptr },    { "ZH-CN", nullptr },              { "JA-JP", nullptr },
        { "", nullptr },
    };

    const auto installed = juce::Font::findAllTypefaceNames();
    PalveroAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        look.setDefaultSansSerifTypefaceName ({});
        DisplayLanguage::setOverride (c.language);

        {
            InspectableEditor editor (processor);
        }

        // The choice is process-wide and stays after the editor has gone; whatever it is, the
        // dialogs' text still shows.
        if (c.windowsTypeface == nullptr)
        {
            EXPECT_EQ (systemDefault, defaultTypefaceName());
        }
        else if (installed.contains (c.windowsTypeface))
        {
            EXPECT_EQ (juce::String (c.windowsTypeface), defaultTypefaceName());
        }

        EXPECT_GT (inkOfText(), 100);
    }

    DisplayLanguage::clearOverride();
    look.setDefaultSansSerifTypefaceName ({});
    EXPECT_EQ (juce::SystemStats::getDisplayLanguage(), DisplayLanguage::get());
}
