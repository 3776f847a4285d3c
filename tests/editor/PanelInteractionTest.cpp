// The front panel in a window, used with the mouse as a user would, and what the host hears
// from it. Needs an X display (run under xvfb-run).

#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "editor/DisplayLanguage.h"
#include "editor/PanelLayout.h"

#include <optional>

namespace
{
using Kind = HostRecorder::Kind;

// One row ties a knob's component name, its host index, its parameter and its place together, so
// that tests can loop over all five knobs instead of repeating themselves.
struct KnobInfo
{
    const char* name;
    // The number the recorder reports for this parameter. Index 0 belongs to the power switch, so
    // the knobs start at 1.
    int parameterIndex;
    // A pointer to member lets the table exist before any processor does; a test binds it to its
    // own instance with processor.*(info.parameter).
    juce::AudioParameterFloat* PalveroAudioProcessor::*parameter;
    juce::Rectangle<int> bounds;
    // Compared both with get() and with the value the host receives, so it relies on these
    // parameters having the same plain and normalised value.
    float defaultValue;
};

// Row order matters: row i uses knobBounds (i) and parameter index i + 1, and one test picks
// Amount directly as knobInfos[1].
const KnobInfo knobInfos[] = {
    { "Trim", 1, &PalveroAudioProcessor::trimParam, PanelLayout::knobBounds (0), 1.0f },
    { "Amount", 2, &PalveroAudioProcessor::amountParam, PanelLayout::knobBounds (1), 0.5f },
    { "Wide", 3, &PalveroAudioProcessor::wideParam, PanelLayout::knobBounds (2), 0.3f },
    { "Bass", 4, &PalveroAudioProcessor::bassParam, PanelLayout::knobBounds (3), 0.0f },
    { "Out", 5, &PalveroAudioProcessor::outParam, PanelLayout::knobBounds (4), 0.5f },
};

// Every value a gesture sent lies between its begin and its end; gestures are balanced.
void expectValuesInsideGestures (const std::vector<HostRecorder::Event>& events)
{
    // Number of gestures begun and not yet ended, counted across all parameters together. Callers
    // that care which parameter was touched check the index themselves.
    int open = 0;
    for (const auto& e : events)
    {
        if (e.kind == Kind::begin)
            ++open;
        else if (e.kind == Kind::end)
            --open;
        else
            EXPECT_GT (open, 0) << "value sent outside a gesture";

        // Checked after every event because the final balance alone would miss a wrong order: an
        // end followed by a begin also sums to zero, but dips to -1 on the way.
        EXPECT_GE (open, 0);
    }
    EXPECT_EQ (0, open);
}

// Picks out one parameter's values in the order they were sent, skipping begin and end events. The
// result is empty if that parameter sent none.
std::vector<float> valuesSent (const std::vector<HostRecorder::Event>& events, int index)
{
    std::vector<float> values;
    for (const auto& e : events)
        if (e.kind == Kind::value && e.index == index)
            values.push_back (e.value);
    return values;
}

// Googletest constructs a new fixture for each test, so every test starts with a fresh processor
// at its default values and an empty event list.
class PanelInteraction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test touches the editor
        // or mouse pointers while they are still null. TearDown still runs and copes with that.
        ASSERT_NE (nullptr, juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            << "these tests open a window: run them with an X display (xvfb-run)";

        editor = std::make_unique<InspectableEditor> (processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The timer callback is called by hand, here and in the tests, so that control updates
        // happen at a known point without running a message loop.
        editor->timerCallback();

        mouse = std::make_unique<Mouse> (*editor);
        // Created last, so that events from setting up the editor do not end up in the list a test
        // examines.
        host = std::make_unique<HostRecorder> (processor);
    }

    void TearDown() override
    {
        // Reverse order of creation: the mouse was built on the editor, so it goes before it. The
        // processor is a plain member and outlives all three.
        host.reset();
        mouse.reset();
        editor.reset();
    }

    // Gives a test its starting point: converts the plain value to the 0 to 1 form that the
    // notifying setter takes, then ticks the timer so that the knob stands at that value too.
    void setPlain (juce::AudioParameterFloat* parameter, float value)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        editor->timerCallback();
        // Setting the value notifies the host as well. Clearing afterwards leaves only what the
        // following mouse action sends, but also drops anything recorded earlier.
        host->events.clear();
    }

    // Looks the knob up by component name, so a renamed or retyped control fails here with the
    // name in the message.
    juce::Slider& knob (const char* name)
    {
        auto* slider = dynamic_cast<juce::Slider*> (editor->childNamed (name));
        EXPECT_NE (nullptr, slider) << name;
        return *slider;
    }

    PalveroAudioProcessor processor;
    std::unique_ptr<InspectableEditor> editor;
    std::unique_ptr<Mouse> mouse;
    std::unique_ptr<HostRecorder> host;
};
} // namespace

TEST_F (PanelInteraction, ControlsSitWhereThePanelArtworkShowsThem)
{
    EXPECT_EQ (juce::Rectangle<int> (0, 0, PanelLayout::widthPx, PanelLayout::heightPx), editor->getLocalBounds());
    EXPECT_FALSE (editor->isResizable());

    for (const auto& info : knobInfos)
    {
        auto& slider = knob (info.name);
        EXPECT_EQ (info.bounds, slider.getBounds()) << info.name;
        EXPECT_EQ (juce::Slider::RotaryHorizontalVerticalDrag, slider.getSliderStyle());
        EXPECT_EQ (juce::Slider::NoTextBox, slider.getTextBoxPosition());
        EXPECT_TRUE (slider.isVisible());
    }

    auto* power = editor->childNamed ("Enable");
    ASSERT_NE (nullptr, power);
    EXPECT_EQ (PanelLayout::powerKeyBounds(), power->getBounds());
    EXPECT_FALSE (power->getWantsKeyboardFocus());

    // The logo's click area, with the notification button over its right end, hidden for now.
    auto* logo = editor->getComponentAt (500, 40);
    // Fatal, because the pointer is dereferenced on the next line.
    ASSERT_NE (nullptr, dynamic_cast<juce::ImageButton*> (logo));
    EXPECT_EQ (PanelLayout::logoBounds(), logo->getBounds());
    // This point belongs to the notification button once that is shown. Hit testing skips
    // invisible components, so for now the logo must answer here.
    EXPECT_EQ (logo, editor->getComponentAt (675, 20));

    // createEditor hands over a new editor that the caller must delete. It lives beside the
    // fixture's editor and is gone before the fixture is torn down.
    std::unique_ptr<juce::AudioProcessorEditor> fromProcessor (processor.createEditor());
    EXPECT_NE (nullptr, dynamic_cast<PalveroAudioProcessorEditor*> (fromProcessor.get()));
    EXPECT_TRUE (processor.hasEditor());
}

TEST_F (PanelInteraction, DraggingAKnobTwoHundredPixelsCoversItsRange)
{
    // The drag is an offset in pixels with y growing downwards, so a negative y means up. For
    // Bass, 100 of 200 pixels gives 0.5 of the range.
    struct Case { const char* knobName; float from; juce::Point<float> drag; float to; };
    const Case cases[] = {
        { "Amount", 0.0f, { 0.0f, -200.0f }, 1.0f },   // up
        { "Wide", 0.0f, { 200.0f, 0.0f }, 1.0f },      // right
        { "Out", 1.0f, { 0.0f, 200.0f }, 0.0f },       // down
        { "Trim", 1.0f, { -200.0f, 0.0f }, 0.0f },     // left
        { "Bass", 0.0f, { 0.0f, -100.0f }, 0.5f },     // half the distance, half the range
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knobName);
        // Names are compared as strings, since comparing two char pointers would compare
        // addresses. Every case names a knob in the table, so the search always finds one.
        const auto& info = *std::find_if (std::begin (knobInfos), std::end (knobInfos),
                                          [&] (const KnobInfo& k) { return juce::String (k.name) == c.knobName; });
        auto* parameter = processor.*(info.parameter);
        setPlain (parameter, c.from);

        mouse->drag (info.bounds.getCentre().toFloat(), c.drag);

        // One pixel of the 200 is worth 0.005, so this tolerance is tighter than a single pixel of
        // travel.
        EXPECT_NEAR (c.to, parameter->get(), 0.0015f);

        const auto& events = host->events;
        // The least a drag can send is begin, value and end. The check also protects front() and
        // back() from an empty list.
        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ ((HostRecorder::Event { Kind::begin, info.parameterIndex, 0.0f }), events.front());
        EXPECT_EQ ((HostRecorder::Event { Kind::end, info.parameterIndex, 0.0f }), events.back());
        expectValuesInsideGestures (events);

        const auto values = valuesSent (events, info.parameterIndex);
        ASSERT_GE (values.size(), 10u) << "the host follows the drag step by step";
        // The values may only move one way. The reversed range covers the falling drags: 1, 0.5, 0
        // read backwards is sorted. Equal neighbours are allowed.
        EXPECT_TRUE (std::is_sorted (values.begin(), values.end()) || std::is_sorted (values.rbegin(), values.rend()));
        EXPECT_NEAR (c.to, values.back(), 0.0015f);

        for (const auto& e : events)
            EXPECT_EQ (info.parameterIndex, e.index);
    }
}

TEST_F (PanelInteraction, DoubleClickOrAltClickReturnsAKnobToItsDefault)
{
    for (const bool useAltClick : { false, true })
    {
        for (const auto& info : knobInfos)
        {
            SCOPED_TRACE (juce::String (info.name) + (useAltClick ? " alt-click" : " double-click"));
            auto* parameter = processor.*(info.parameter);
            // 0.7 is no knob's default, so a click that does nothing cannot pass.
            setPlain (parameter, 0.7f);

            const auto centre = info.bounds.getCentre().toFloat();
            if (useAltClick)
                mouse->click (centre, juce::ModifierKeys::altModifier);
            else
                mouse->doubleClick (centre);

            EXPECT_NEAR (info.defaultValue, parameter->get(), 1.0e-6f);
            // Exactly one value may go out: the default itself, with no intermediate step from the
            // presses that make up the click.
            EXPECT_EQ (std::vector<float> { info.defaultValue }, valuesSent (host->events, info.parameterIndex));
            expectValuesInsideGestures (host->events);
        }
    }

    // A click without Alt leaves the knob where it is.
    setPlain (processor.amountParam, 0.7f);
    mouse->click (knobInfos[1].bounds.getCentre().toFloat());
    EXPECT_NEAR (0.7f, processor.amountParam->get(), 1.0e-6f);
    // Index 2 is Amount. Only values are ruled out here; a begin and end pair without a value
    // between them would be accepted.
    EXPECT_TRUE (valuesSent (host->events, 2).empty());
}

TEST_F (PanelInteraction, ClickingThePowerKeySwitchesThePluginInsideAGesture)
{
    const juce::Point<float> powerKey { 40.0f, 35.0f };

    mouse->click (powerKey);
    EXPECT_FALSE (processor.enableParam->get());
    // The whole list is compared, so an extra, missing or reordered event fails. A switch sends 0
    // for off and 1 for on, while begin and end carry 0 as a filler.
    EXPECT_EQ ((std::vector<HostRecorder::Event> { { Kind::begin, 0, 0.0f }, { Kind::value, 0, 0.0f }, { Kind::end, 0, 0.0f } }),
               host->events);

    // The panel goes dark at once, without waiting for the timer.
    EXPECT_LE (panel::largestDifference (editor->snapshot(), panel::panelOff(), { 0, 0, 700, 74 }), 2);

    // Without this the second comparison would still contain the three events of the first click.
    host->events.clear();
    mouse->click (powerKey);
    EXPECT_TRUE (processor.enableParam->get());
    EXPECT_EQ ((std::vector<HostRecorder::Event> { { Kind::begin, 0, 0.0f }, { Kind::value, 0, 1.0f }, { Kind::end, 0, 0.0f } }),
               host->events);
}

TEST_F (PanelInteraction, AutomationMovesTheControlsAndNothingIsSentBack)
{
    // A silent write calls no listener, so the running timer is what brings the controls up to
    // date between real ticks.
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (50, editor->getTimerInterval());

    // A host writes automation straight into the parameters, without notification.
    for (const auto& info : knobInfos)
        static_cast<juce::AudioProcessorParameter*> (processor.*(info.parameter))->setValue (0.125f);
    // The cast to the base class is needed because the concrete parameter classes make their
    // setValue override private, while the base class declares it public.
    static_cast<juce::AudioProcessorParameter*> (processor.enableParam)->setValue (0.0f);

    editor->timerCallback();

    for (const auto& info : knobInfos)
        EXPECT_NEAR (0.125, knob (info.name).getValue(), 1.0e-6) << info.name;

    EXPECT_FALSE (dynamic_cast<juce::Button*> (editor->childNamed ("Enable"))->getToggleState());
    // The read-out values are derived from the normalised 0.125: Trim gives 1.5 - 12 = -10.5,
    // Amount 12.5 and Out 1.5 - 6 = -4.5. The sums are done in float and then widened, so that
    // they match exactly.
    EXPECT_DOUBLE_EQ ((double) (0.125f * 12.0f - 12.0f), editor->trimDisplay);
    EXPECT_DOUBLE_EQ ((double) (0.125f * 100.0f), editor->amountDisplay);
    EXPECT_DOUBLE_EQ ((double) (0.125f * 12.0f - 6.0f), editor->outDisplay);
    // If moving a control echoed its value to the host, the timer would write over the automation
    // it is following.
    EXPECT_TRUE (host->events.empty()) << host->events.size() << " events, first " << host->events.front();
}

TEST_F (PanelInteraction, NotificationButtonAppearsWithAnUpdateAndOpensTheSameDialogAsTheLogo)
{
    editor->timerCallback();
    auto* logo = editor->getComponentAt (500, 40);

    // The instance's own update query writes the flag once when it ends: let it end first, so
    // the flag set here stands.
    if (processor.updateThread.joinable())
        processor.updateThread.join();

    processor.updateAvailable = true;
    editor->timerCallback();

    auto* notification = editor->getComponentAt (682, 18);
    // Must differ from the logo found at the start, otherwise the following checks would examine
    // the logo.
    ASSERT_NE (logo, notification);
    EXPECT_TRUE (notification->isVisible());
    EXPECT_EQ (PanelLayout::notificationBounds(), notification->getBounds());
    EXPECT_EQ (notification, editor->getComponentAt (675, 20));   // it lies over the logo

    // A red disc with a white exclamation mark.
    const auto shown = editor->snapshot();
    // Samples to the left of the mark, in its bar, in its dot and, at y 22, in the red gap between
    // bar and dot.
    EXPECT_EQ (juce::Colours::red, shown.getPixelAt (674, 18));
    EXPECT_EQ (juce::Colours::white, shown.getPixelAt (682, 12));
    EXPECT_EQ (juce::Colours::white, shown.getPixelAt (682, 25));
    EXPECT_EQ (juce::Colours::red, shown.getPixelAt (682, 22));

    // Notification and logo open the same dialog (with a newer version known, the update prompt).
    juce::StringArray dialogTitles;

    for (const juce::Point<float> where : { juce::Point<float> { 682.0f, 18.0f }, { 520.0f, 40.0f } })
    {
        mouse->click (where);
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (nullptr, dialog);
        dialogTitles.add (dialog->getName());
        // Closes the dialog before the next click, because an open modal component would keep that
        // click from reaching the panel.
        dialog->exitModalState (0);
    }

    EXPECT_EQ (dialogTitles[0], dialogTitles[1]);

    processor.updateAvailable = false;
    editor->timerCallback();
    EXPECT_FALSE (notification->isVisible());
}

TEST_F (PanelInteraction, ClickingTheLogoWithNoUpdateKnownOpensTheAboutBox)
{
    // Fixes the language so that the English title can be compared on any machine.
    DisplayLanguage::setOverride ("en-US");
    mouse->click ({ 520.0f, 40.0f });
    // Cleared straight after the click and before any fatal check, so that a failure cannot carry
    // the override into later tests.
    DisplayLanguage::clearOverride();

    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (nullptr, dialog);
    EXPECT_EQ (juce::String ("About Palvero"), dialog->getName());

    juce::StringArray buttonTexts;
    for (auto* child : dialog->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttonTexts.add (button->getButtonText());
    // Comparing the full list also proves that there is a single button. The spaces are part of
    // its label.
    EXPECT_EQ (juce::StringArray { "  OK  " }, buttonTexts);

    dialog->exitModalState (1);
    // Leaving the modal state takes effect at once, so nothing modal is left over for the next
    // test.
    EXPECT_EQ (nullptr, juce::Component::getCurrentlyModalComponent());
}
