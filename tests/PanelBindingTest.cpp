// How the panel finds its parameters: by ID, with a "ParamError" box for each one it does not
// know and no control for one that is missing; and the panel's font for the display language.

#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "editor/DisplayLanguage.h"

namespace
{
// A look for message boxes that notes what each box says before showing it.
class MessageBoxRecorder : public juce::LookAndFeel_V4
{
public:
    struct Box
    {
        juce::String title, message, firstButton;
        juce::MessageBoxIconType icon;
        int buttons;
    };

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override
    {
        boxes.push_back ({ title, message, button1, iconType, numButtons });
        return juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                        associatedComponent);
    }

    std::vector<Box> boxes;
};

// Records the boxes shown while it lives, and closes them all at the end.
class ScopedMessageBoxRecorder
{
public:
    ScopedMessageBoxRecorder() { juce::LookAndFeel::setDefaultLookAndFeel (&recorder); }

    ~ScopedMessageBoxRecorder()
    {
        // The boxes leave the screen when the message loop next runs; they no longer block input.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    const std::vector<MessageBoxRecorder::Box>& boxes() const { return recorder.boxes; }

private:
    MessageBoxRecorder recorder;
};

// The Palvero processor with parameters a different build might have added.
class ProcessorWithExtraParameters : public PalveroAudioProcessor
{
public:
    ProcessorWithExtraParameters()
    {
        addParameter (new juce::AudioParameterFloat (juce::ParameterID { "dbExtra", 0 }, "Extra", 0.0f, 1.0f, 0.5f));
        addParameter (new juce::AudioParameterBool (juce::ParameterID { "dbDuck", 0 }, "Duck", false));
    }
};

// The Palvero processor without one of its parameters.
class ProcessorWithoutParameter : public PalveroAudioProcessor
{
public:
    explicit ProcessorWithoutParameter (const juce::String& missingId)
    {
        juce::AudioProcessorParameterGroup parameters;

        auto keep = [&] (auto* parameter) -> decltype (parameter)
        {
            if (parameter->paramID == missingId)
            {
                delete parameter;
                return nullptr;
            }
            parameters.addChild (std::unique_ptr<juce::AudioProcessorParameter> (parameter));
            return parameter;
        };

        auto unit = [] (const char* id, const char* name, float defaultValue)
        { return new juce::AudioParameterFloat (juce::ParameterID { id, 0 }, name, 0.0f, 1.0f, defaultValue); };

        enableParam = keep (new juce::AudioParameterBool (juce::ParameterID { "dbEnable", 0 }, "Enable", true));
        trimParam = keep (unit ("dbTrim", "Trim", 1.0f));
        amountParam = keep (unit ("dbAmount", "Amount", 0.5f));
        wideParam = keep (unit ("dbWide", "Wide", 0.3f));
        bassParam = keep (unit ("dbBass", "Bass", 0.0f));
        outParam = keep (unit ("dbOut", "Out", 0.5f));

        setParameterTree (std::move (parameters));
    }
};

const juce::StringArray controlNames { "Enable", "Trim", "Amount", "Wide", "Bass", "Out" };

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

TEST (PanelBinding, EveryParameterItDoesNotKnowGetsOneParamErrorBox)
{
    ScopedMessageBoxRecorder messageBoxes;

    {
        PalveroAudioProcessor standard;
        InspectableEditor editor (standard);
        EXPECT_TRUE (messageBoxes.boxes().empty());
    }

    ProcessorWithExtraParameters processor;
    InspectableEditor editor (processor);

    ASSERT_EQ (2u, messageBoxes.boxes().size());
    EXPECT_EQ (juce::String ("paramID : dbExtra"), messageBoxes.boxes()[0].message);
    EXPECT_EQ (juce::String ("paramID : dbDuck"), messageBoxes.boxes()[1].message);

    for (const auto& box : messageBoxes.boxes())
    {
        EXPECT_EQ (juce::String ("ParamError"), box.title);
        EXPECT_EQ (juce::MessageBoxIconType::WarningIcon, box.icon);
        EXPECT_EQ (1, box.buttons);
        EXPECT_EQ (juce::String ("OK"), box.firstButton);
    }

    // The known parameters are bound all the same.
    for (const auto& name : controlNames)
    {
        ASSERT_NE (nullptr, editor.childNamed (name)) << name;
        EXPECT_TRUE (editor.childNamed (name)->isVisible());
    }
    EXPECT_EQ (nullptr, editor.childNamed ("Extra"));
}

TEST (PanelBinding, AMissingParameterLeavesItsControlOffThePanel)
{
    ScopedMessageBoxRecorder messageBoxes;

    for (const auto& [missingId, missingName] : { std::pair { "dbWide", "Wide" }, { "dbEnable", "Enable" } })
    {
        SCOPED_TRACE (missingId);
        ProcessorWithoutParameter processor (missingId);
        InspectableEditor editor (processor);
        editor.timerCallback();

        EXPECT_EQ (nullptr, editor.childNamed (missingName));
        for (const auto& name : controlNames)
        {
            if (name != missingName)
            {
                EXPECT_NE (nullptr, editor.childNamed (name)) << name;
            }
        }

        // The rest of the panel still works and draws.
        EXPECT_TRUE (editor.snapshot().isValid());
    }

    EXPECT_TRUE (messageBoxes.boxes().empty());
}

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
