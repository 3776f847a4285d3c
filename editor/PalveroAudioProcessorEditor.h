#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "editor/CustomLookAndFeel_EnableBtn.h"
#include "editor/CustomLookAndFeel_NoticationBtn.h"
#include "editor/CustomLookAndFeel_RotarySlider.h"
#include "processor/PalveroAudioProcessor.h"

// The 700 x 240 front panel: five knobs and a power key bound to the processor's parameters,
// seven-segment read-outs of the knob values, the GR lamp, and the logo and notification
// buttons that open the About box or the update prompt.
//
// The controls never hold on to their parameters: every event finds its parameter again by the
// control's name, and a 50 ms timer polls the parameters so that host automation shows on the
// panel without the panel sending anything back. A tick repaints only what it changed, so an idle
// panel costs no drawing at all.
class PalveroAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Slider::Listener,
                                    public juce::Timer,
                                    public juce::Button::Listener
{
public:
    explicit PalveroAudioProcessorEditor (PalveroAudioProcessor& processorToControl);
    ~PalveroAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void timerCallback() override;

    void buttonClicked (juce::Button* button) override;

    juce::AudioParameterFloat* findFloatParameter (const juce::Slider& slider) const;
    juce::AudioParameterBool* findBoolParameter (const juce::Button& button) const;

    void showAboutOrUpdatePrompt();

    // One read-out at panel position (x, 75), rendered through its cached image.
    void drawReadout (juce::Graphics& g, int x, bool integerFormat, int cells, double value, bool showMinus);
    // One character of a read-out at (x, 0) of g, a context on a cached read-out image whose
    // pixels are artScale times smaller than the panel's (x counts image pixels).
    void drawGlyph (juce::Graphics& g, int x, char c, int artScale = 1);

    static constexpr int timerIntervalMs = 50;

protected:
    // Protected rather than private so that the panel's tests can look at what a user cannot
    // reach through the mouse: the read-out caches and the values the read-outs show.
    juce::HashMap<juce::String, juce::Image> readoutImages;
    juce::HashMap<juce::String, double> readoutValues;
    // The same for read-outs painted from the double-resolution art.
    juce::HashMap<juce::String, juce::Image> readoutImages2x;
    juce::HashMap<juce::String, double> readoutValues2x;

    PalveroAudioProcessor& audioProcessor;

    juce::Slider trimSlider, amountSlider, wideSlider, bassSlider, outSlider;
    juce::ToggleButton enableButton;
    juce::ImageButton logoButton;

    double trimDisplay, amountDisplay, wideDisplay, bassDisplay, outDisplay;

    juce::ImageButton notificationButton;

    std::unique_ptr<juce::AlertWindow> updateWindow;
    std::unique_ptr<juce::AlertWindow> aboutWindow;

    std::array<std::unique_ptr<CustomLookAndFeel_RotarySlider>, 5> knobLookAndFeels;
    std::unique_ptr<CustomLookAndFeel_EnableBtn> enableLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_NoticationBtn> notificationLookAndFeel;

private:
    struct Knob
    {
        const char* parameterId;
        juce::Slider* slider;
        double defaultValue;
    };

    std::array<Knob, 5> knobs();

    void bindParameters();
    void setUpKnob (size_t index, const juce::String& name);
    void setUpEnableButton (const juce::String& name);
    void readDisplayValues();

    // How strongly the GR lamp glows now, 0..1, and the alpha step the renderer draws that as.
    float lampOpacity() const;
    int lampAlphaStep() const;

    // What the timer last put on the panel, so that each tick repaints only what changed.
    bool shownPowered = true;
    int shownLampAlphaStep = 0;

    // Replaces the About box with a new one showing title and text, modal until dismissed.
    void showAboutBox (const juce::String& title, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PalveroAudioProcessorEditor)
};
