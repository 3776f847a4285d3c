// The "ParamError" box: the panel shows one for every parameter whose ID it does not know, and
// binds the rest all the same; a parameter that is missing leaves its control off the panel and
// shows nothing.
//
// A message box opens asynchronously (with JUCE 8 the window is made only when the message loop
// next runs), so the panel is opened on the host-like message thread and the loop is let run
// before the boxes are counted.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/common/HostMessageThread.h"
#include "tests/editor/EditorTestHelpers.h"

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

// Records the boxes shown while it lives, and closes them all at the end. Lives on the message
// thread.
class ScopedMessageBoxRecorder
{
public:
    ScopedMessageBoxRecorder() { juce::LookAndFeel::setDefaultLookAndFeel (&recorder); }

    ~ScopedMessageBoxRecorder()
    {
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

// A panel opened for processor, on the message thread, with the boxes it shows recorded once
// the message loop has handled everything the opening set off.
class RecordedPanel
{
public:
    explicit RecordedPanel (PalveroAudioProcessor& processor)
    {
        onMessageThread ([&]
        {
            recorder = std::make_unique<ScopedMessageBoxRecorder>();
            editor = std::make_unique<InspectableEditor> (processor);
            editor->timerCallback();
        });
        flushMessages();
        boxes = onMessageThread ([this] { return recorder->boxes(); });
    }

    ~RecordedPanel()
    {
        onMessageThread ([this]
        {
            editor.reset();
            recorder.reset();
        });
        flushMessages();
    }

    // The names of the controls on the panel, and whether each one shows.
    std::vector<std::pair<juce::String, bool>> controls()
    {
        return onMessageThread ([this]
        {
            std::vector<std::pair<juce::String, bool>> result;
            for (const auto& name : controlNames)
                if (auto* child = editor->childNamed (name))
                    result.emplace_back (name, child->isVisible());
            return result;
        });
    }

    bool has (const juce::String& name) { return onMessageThread ([&] { return editor->childNamed (name) != nullptr; }); }
    bool draws() { return onMessageThread ([this] { return editor->snapshot().isValid(); }); }

    std::vector<MessageBoxRecorder::Box> boxes;

private:
    std::unique_ptr<ScopedMessageBoxRecorder> recorder;
    std::unique_ptr<InspectableEditor> editor;
};
} // namespace

TEST (ParamErrorBox, EveryParameterThePanelDoesNotKnowGetsOneBox)
{
    {
        PalveroAudioProcessor standard;
        RecordedPanel panel (standard);
        EXPECT_TRUE (panel.boxes.empty());
    }

    ProcessorWithExtraParameters processor;
    RecordedPanel panel (processor);

    ASSERT_EQ (2u, panel.boxes.size());
    EXPECT_EQ (juce::String ("paramID : dbExtra"), panel.boxes[0].message);
    EXPECT_EQ (juce::String ("paramID : dbDuck"), panel.boxes[1].message);

    for (const auto& box : panel.boxes)
    {
        EXPECT_EQ (juce::String ("ParamError"), box.title);
        EXPECT_EQ (juce::MessageBoxIconType::WarningIcon, box.icon);
        EXPECT_EQ (1, box.buttons);
        EXPECT_EQ (juce::String ("OK"), box.firstButton);
    }

    // The known parameters are bound all the same.
    const auto controls = panel.controls();
    ASSERT_EQ (controls.size(), (size_t) controlNames.size());
    for (const auto& [name, visible] : controls)
        EXPECT_TRUE (visible) << name;
    EXPECT_FALSE (panel.has ("Extra"));
}

TEST (ParamErrorBox, AMissingParameterLeavesItsControlOffThePanelAndShowsNoBox)
{
    for (const auto& [missingId, missingName] : { std::pair { "dbWide", "Wide" }, { "dbEnable", "Enable" } })
    {
        SCOPED_TRACE (missingId);
        ProcessorWithoutParameter processor (missingId);
        RecordedPanel panel (processor);

        EXPECT_FALSE (panel.has (missingName));
        for (const auto& name : controlNames)
        {
            if (name != missingName)
            {
                EXPECT_TRUE (panel.has (name)) << name;
            }
        }

        // The rest of the panel still works and draws.
        EXPECT_TRUE (panel.draws());
        EXPECT_TRUE (panel.boxes.empty());
    }
}
