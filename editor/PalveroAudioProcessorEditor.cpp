#include "editor/PalveroAudioProcessorEditor.h"

#include "editor/DefaultBrowser.h"
#include "editor/DisplayLanguage.h"
#include "editor/PanelImages.h"
#include "editor/PanelLayout.h"
#include "editor/UserInterfaceTypeface.h"
#include "processor/ParameterTable.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr double dragPixelsForFullRange = 200.0;
constexpr const char* productName = "Palvero";

constexpr double blankThreshold = -99.9;
constexpr double neverRendered = -9999999.0;
constexpr size_t readoutTextBytes = 10;

// The knob's value in the unit its read-out shows.
double displayValueFor (size_t knobIndex, float value)
{
    return ParameterTable::readoutValue (ParameterTable::knobs[knobIndex], value);
}

// The characters a read-out lights for a value, without its minus: the magnitude as a whole number
// truncated toward zero, or with one decimal, cut to the read-out's cells.
juce::String readoutCharacters (double value, bool integerFormat, int cells)
{
    char text[readoutTextBytes] = {};
    const int maxChars = juce::jlimit (0, (int) readoutTextBytes - 1, cells);
    const double magnitude = std::abs (value);

    // The clamp only guards the conversion to int.
    const int written = integerFormat
                          ? std::snprintf (text, (size_t) maxChars + 1, "%d", (int) juce::jmin (magnitude, 999999999.0))
                          : std::snprintf (text, (size_t) maxChars + 1, "%.1f", magnitude);
    return juce::String (text, (size_t) juce::jlimit (0, maxChars, written));
}

bool showsValue (double value)
{
    // Values that cannot be shown as digits (NaN, infinities) leave the read-out dark, like
    // values at or below the blank threshold.
    return value > blankThreshold && std::isfinite (value);
}

// A knob's value as its read-out shows it, with the unit printed under the knob: what assistive
// technology reads out for the knob ("-3 dB", "50 %", "0.0 dB").
juce::String spokenReadout (size_t knobIndex, float value)
{
    using ParameterTable::Readout;
    const auto kind = ParameterTable::knobs[knobIndex].readout;
    const double shown = displayValueFor (knobIndex, value);

    if (! showsValue (shown))
        return {};

    const bool minus = kind != Readout::percent && shown < 0.0;
    const auto digits = readoutCharacters (shown, kind != Readout::outputDb, PanelLayout::readoutCells[knobIndex]);
    return (minus ? "-" : "") + digits + (kind == Readout::percent ? " %" : " dB");
}

// The other way: a value typed or spoken in the read-out's unit ("-3", "50 %") back to the knob's
// 0..1 position.
double knobValueFromReadout (size_t knobIndex, const juce::String& text)
{
    using ParameterTable::Readout;
    const double shown = text.retainCharacters ("+-.0123456789").getDoubleValue();

    switch (ParameterTable::knobs[knobIndex].readout)
    {
        case Readout::trimDb:   return (shown + 12.0) / 12.0;
        case Readout::outputDb: return (shown + 6.0) / 12.0;
        case Readout::percent:
        case Readout::none:     break;
    }

    return shown / 100.0;
}

// The framework draws a window on Windows with Direct2D unless told otherwise; the panel's windows
// use its software renderer (GDI), the one it has on every other platform. Under Wine 8, where
// Linux users run the Windows plug-ins and where their panel is checked, Direct2D shows nothing
// (its composition swap chains are missing there), while the software renderer draws the art one
// image pixel per screen pixel, there as on Windows.
void useSoftwareRenderer ([[maybe_unused]] juce::Component& window)
{
   #if JUCE_WINDOWS
    if (auto* peer = window.getPeer())
    {
        const int softwareRenderer = peer->getAvailableRenderingEngines().indexOf ("Software Renderer");

        if (softwareRenderer >= 0 && peer->getCurrentRenderingEngine() != softwareRenderer)
            peer->setCurrentRenderingEngine (softwareRenderer);
    }
   #endif
}
} // namespace

//==============================================================================
PalveroAudioProcessorEditor::PalveroAudioProcessorEditor (PalveroAudioProcessor& processorToControl)
    : juce::AudioProcessorEditor (processorToControl),
      audioProcessor (processorToControl)
{
    // The dialogs and anything else drawn with the framework's default look use a typeface that
    // covers the user's script. This is process-wide and outlives the editor.
    const auto typeface = UserInterfaceTypeface::chooseFor (DisplayLanguage::get());

    if (typeface.isNotEmpty())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (typeface);

    bindParameters();

    // Screen readers name the two buttons after what they do; the logo and the red disc say
    // nothing to someone who cannot see them.
    addAndMakeVisible (logoButton);
    logoButton.setTitle ("About " + juce::String (productName));
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.addListener (this);
    logoButton.setWantsKeyboardFocus (false);

    addAndMakeVisible (notificationButton);
    notificationButton.setTitle ("A newer version is available");
    notificationLookAndFeel = std::make_unique<CustomLookAndFeel_NoticationBtn>();
    notificationButton.setLookAndFeel (notificationLookAndFeel.get());
    notificationButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    notificationButton.addListener (this);
    notificationButton.setVisible (false);

    // The look-and-feel draws the button itself, but an image button paints only while it has
    // a valid image.
    const auto placeholder = PanelImages::fetch (PanelImages::Image::knobMarker, PanelImages::standardArtScale);
    notificationButton.setImages (false, false, true,
                                  placeholder, 1.0f, juce::Colours::transparentBlack,
                                  placeholder, 1.0f, juce::Colours::transparentBlack,
                                  placeholder, 1.0f, juce::Colours::transparentBlack, 0.0f);

    // The read-outs show the processor's values from the first paint, before the first tick.
    readDisplayValues();
    shownLampAlphaStep = lampAlphaStep();

    setSize (PanelLayout::widthPx, PanelLayout::heightPx);
    startTimer (timerIntervalMs);
}

PalveroAudioProcessorEditor::~PalveroAudioProcessorEditor()
{
    stopTimer();

    for (auto* slider : { &trimSlider, &amountSlider, &wideSlider, &bassSlider, &outSlider })
        slider->setLookAndFeel (nullptr);

    enableButton.setLookAndFeel (nullptr);
    notificationButton.setLookAndFeel (nullptr);
    logoButton.setLookAndFeel (nullptr);

    aboutWindow.reset();
    updateWindow.reset();
}

std::array<PalveroAudioProcessorEditor::Knob, 5> PalveroAudioProcessorEditor::knobs()
{
    const std::array<juce::Slider*, 5> sliders { &trimSlider, &amountSlider, &wideSlider, &bassSlider, &outSlider };
    static_assert (ParameterTable::knobs.size() == sliders.size(), "one slider per knob");

    std::array<Knob, 5> table {};

    for (size_t i = 0; i < table.size(); ++i)
        table[i] = { ParameterTable::knobs[i].id, sliders[i], ParameterTable::knobs[i].defaultValue };

    return table;
}

//==============================================================================
void PalveroAudioProcessorEditor::bindParameters()
{
    const auto parameters = audioProcessor.getParameters();
    const auto knobTable = knobs();

    auto reportUnexpected = [] (const juce::String& parameterId)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "ParamError",
                                                "paramID : " + parameterId, {}, nullptr, nullptr);
    };

    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* parameter = parameters[index];

        if (auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter))
        {
            bool bound = false;

            for (size_t k = 0; k < knobTable.size() && ! bound; ++k)
            {
                if (floatParameter->paramID == knobTable[k].parameterId)
                {
                    setUpKnob (k, floatParameter->getName (100));
                    bound = true;
                }
            }

            if (! bound)
                reportUnexpected (floatParameter->paramID);
        }

        if (auto* boolParameter = dynamic_cast<juce::AudioParameterBool*> (parameter))
        {
            if (boolParameter->paramID == ParameterTable::enable.id)
                setUpEnableButton (boolParameter->getName (100));
            else
                reportUnexpected (boolParameter->paramID);
        }
    }
}

void PalveroAudioProcessorEditor::setUpKnob (size_t index, const juce::String& name)
{
    const auto knob = knobs()[index];
    auto& slider = *knob.slider;

    slider.setName (name);
    addAndMakeVisible (slider);

    // Assistive technology names the knob and reads its value as the read-out above it shows it.
    slider.setTitle (name);
    slider.textFromValueFunction = [index] (double value) { return spokenReadout (index, (float) value); };
    slider.valueFromTextFunction = [index] (const juce::String& text) { return knobValueFromReadout (index, text); };

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.addListener (this);
    const auto& facts = ParameterTable::knobs[index];
    slider.setRange (facts.minValue, facts.maxValue, facts.step);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 20);
    slider.setMouseDragSensitivity ((int) dragPixelsForFullRange);
    slider.setDoubleClickReturnValue (true, knob.defaultValue);
    slider.setSliderSnapsToMousePosition (false);

    knobLookAndFeels[index] = std::make_unique<CustomLookAndFeel_RotarySlider>();
    slider.setLookAndFeel (knobLookAndFeels[index].get());
}

void PalveroAudioProcessorEditor::setUpEnableButton (const juce::String& name)
{
    enableButton.setName (name);
    enableButton.setTitle (name);   // read out with its on or off state
    addAndMakeVisible (enableButton);
    enableButton.setToggleState (true, juce::dontSendNotification);
    enableButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    enableButton.addListener (this);
    enableLookAndFeel = std::make_unique<CustomLookAndFeel_EnableBtn>();
    enableButton.setLookAndFeel (enableLookAndFeel.get());
    enableButton.setWantsKeyboardFocus (false);
}

void PalveroAudioProcessorEditor::parentHierarchyChanged()
{
    // Called whenever the panel lands in a window: the host's, or another after a re-parenting.
    useSoftwareRenderer (*this);
}

void PalveroAudioProcessorEditor::resized()
{
    enableButton.setBounds (PanelLayout::powerKeyBounds());
    trimSlider.setBounds (PanelLayout::knobBounds (0));
    amountSlider.setBounds (PanelLayout::knobBounds (1));
    wideSlider.setBounds (PanelLayout::knobBounds (2));
    bassSlider.setBounds (PanelLayout::knobBounds (3));
    outSlider.setBounds (PanelLayout::knobBounds (4));
    logoButton.setBounds (PanelLayout::logoBounds());
    notificationButton.setBounds (PanelLayout::notificationBounds());
    repaint();
}

//==============================================================================
juce::AudioParameterFloat* PalveroAudioProcessorEditor::findFloatParameter (const juce::Slider& slider) const
{
    const auto parameters = audioProcessor.getParameters();

    for (auto* parameter : parameters)
        if (parameter->getName (100) == slider.getName())
            return dynamic_cast<juce::AudioParameterFloat*> (parameter);

    return nullptr;
}

juce::AudioParameterBool* PalveroAudioProcessorEditor::findBoolParameter (const juce::Button& button) const
{
    const auto parameters = audioProcessor.getParameters();

    for (auto* parameter : parameters)
        if (parameter->getName (100) == button.getName())
            return dynamic_cast<juce::AudioParameterBool*> (parameter);

    return nullptr;
}

void PalveroAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* parameter = findFloatParameter (*slider);

    if (parameter == nullptr)
        return;

    for (const auto& knob : knobs())
    {
        if (knob.slider == slider)
        {
            // The framework's assignment sends nothing when the value is already there.
            *parameter = (float) slider->getValue();
            return;
        }
    }
}

void PalveroAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = findFloatParameter (*slider))
        parameter->beginChangeGesture();
}

void PalveroAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = findFloatParameter (*slider))
        parameter->endChangeGesture();
}

void PalveroAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &logoButton || button == &notificationButton)
    {
        showAboutOrUpdatePrompt();
        return;
    }

    auto* parameter = findBoolParameter (*button);

    if (parameter != nullptr && button == &enableButton)
    {
        const bool isOn = button->getToggleState();
        parameter->beginChangeGesture();
        *parameter = isOn;
        parameter->endChangeGesture();
    }
}

//==============================================================================
void PalveroAudioProcessorEditor::readDisplayValues()
{
    const auto parameters = audioProcessor.knobParameters();
    const std::array<double*, 5> displays { &trimDisplay, &amountDisplay, &wideDisplay, &bassDisplay, &outDisplay };

    for (size_t i = 0; i < parameters.size(); ++i)
        *displays[i] = parameters[i] != nullptr ? displayValueFor (i, parameters[i]->get()) : blankThreshold;
}

void PalveroAudioProcessorEditor::timerCallback()
{
    if (juce::AudioProcessorParameter* enable = audioProcessor.enableParam)
        enableButton.setToggleState (enable->getValue() >= 0.5f, juce::dontSendNotification);

    const auto parameters = audioProcessor.knobParameters();
    const std::array<double*, 5> displays { &trimDisplay, &amountDisplay, &wideDisplay, &bassDisplay, &outDisplay };
    const auto knobTable = knobs();

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i] == nullptr)
            continue;

        // The knob repaints itself when its value moved.
        const float value = parameters[i]->get();
        knobTable[i].slider->setValue (value, juce::dontSendNotification);

        const double shown = displayValueFor (i, value);
        const bool sameAsShown = shown == *displays[i] || (std::isnan (shown) && std::isnan (*displays[i]));

        if (! sameAsShown)
        {
            *displays[i] = shown;

            // A dark read-out shows nothing; switching the power on repaints them all.
            if (shownPowered)
                repaint (PanelLayout::readoutArea (i));
        }
    }

    // The button repaints its own corner when it appears or goes.
    notificationButton.setVisible (audioProcessor.updateAvailable.load());

    // The power key swaps the whole background and lights or darkens every read-out.
    const bool powered = enableButton.getToggleState();
    const int alphaStep = lampAlphaStep();

    if (powered != shownPowered)
    {
        shownPowered = powered;
        shownLampAlphaStep = alphaStep;
        repaint();
    }
    else if (powered && alphaStep != shownLampAlphaStep)
    {
        shownLampAlphaStep = alphaStep;
        repaint (PanelLayout::lampArea());
    }

   #if JUCE_WINDOWS
    // The framework's software renderer hands repaints to Windows only when its display thread
    // sees a vertical blank, which it never does where DXGI cannot wait for one (Wine 8): the
    // tick hands them over itself, so that what it changed reaches the screen now. Last, because
    // painting can run other window messages first.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
   #endif
}

float PalveroAudioProcessorEditor::lampOpacity() const
{
    // The lamp glows with the gain reduction; a meter at or below zero (or not a number) leaves it
    // dark.
    const auto meter = (float) audioProcessor.meterValue.load (std::memory_order_relaxed);
    return meter > 0.0f ? juce::jmin (meter, 1.0f) : 0.0f;
}

int PalveroAudioProcessorEditor::lampAlphaStep() const
{
    // The renderer draws an image's opacity as a colour's 8-bit alpha: meter movements inside one
    // of its steps look the same on screen.
    return juce::Colours::white.withAlpha (lampOpacity()).getAlpha();
}

//==============================================================================
void PalveroAudioProcessorEditor::paint (juce::Graphics& g)
{
    using PanelImages::Image;

    // Where one panel pixel covers more than one physical pixel, everything is drawn from the
    // double-resolution art; at exactly twice, every physical pixel is one pixel of that art.
    // Only scales between the art's own need the images resampled, and nearest-neighbour would
    // drop whole rows of a digit's segments there.
    const int artScale = PanelImages::artScaleFor (g);
    g.setImageResamplingQuality (PanelImages::needsResampling (g, artScale) ? juce::Graphics::mediumResamplingQuality
                                                                            : juce::Graphics::lowResamplingQuality);

    const bool powered = enableButton.getToggleState();
    const auto background = PanelImages::fetch (powered ? Image::panelOn : Image::panelOff, artScale);

    if (background.isValid())
        PanelImages::drawAt (g, background, artScale, 0, 0);

    if (powered)
    {
        using PanelLayout::readoutXPx, PanelLayout::readoutCells;
        drawReadout (g, readoutXPx[0], true, readoutCells[0], trimDisplay, true);
        drawReadout (g, readoutXPx[1], true, readoutCells[1], amountDisplay, false);
        drawReadout (g, readoutXPx[2], true, readoutCells[2], wideDisplay, false);
        drawReadout (g, readoutXPx[3], true, readoutCells[3], bassDisplay, false);
        drawReadout (g, readoutXPx[4], false, readoutCells[4], outDisplay, true);

        g.setOpacity (lampOpacity());

        const auto lamp = PanelImages::fetch (Image::grLamp, artScale);
        if (lamp.isValid())
            PanelImages::drawAt (g, lamp, artScale, PanelLayout::lampArea().getX(), PanelLayout::lampArea().getY());

        g.setOpacity (1.0f);
    }

    const auto glass = PanelImages::fetch (Image::glass, artScale);
    if (glass.isValid())
        PanelImages::drawAt (g, glass, artScale, PanelLayout::glassArea().getX(), PanelLayout::glassArea().getY());
}

void PalveroAudioProcessorEditor::drawReadout (juce::Graphics& g, int x, bool integerFormat, int cells, double value,
                                               bool showMinus)
{
    if (! showsValue (value))
        return;

    // Each art scale keeps read-outs of its own: a panel moved between screens of different
    // density renders each only when its value changed since it was last shown at that scale.
    const int artScale = PanelImages::artScaleFor (g);
    auto& images = artScale == PanelImages::doubleArtScale ? readoutImages2x : readoutImages;
    auto& values = artScale == PanelImages::doubleArtScale ? readoutValues2x : readoutValues;

    const auto digits = PanelImages::fetch (PanelImages::Image::digits, artScale);
    if (! digits.isValid())
        return;

    const int glyphWidth = digits.getWidth();
    const int glyphHeight = digits.getHeight() / PanelLayout::digitFrames;
    const auto key = juce::String (x) + "_" + juce::String (PanelLayout::readoutYPx) + "_" + juce::String (cells);

    // A software image, drawn by the software renderer like the panel: on Windows the framework's
    // default image type is a Direct2D bitmap, which each redraw of the read-out would render on
    // the graphics card and copy back.
    if (! images.contains (key))
        images.set (key, juce::Image (juce::Image::ARGB, (cells + 1) * glyphWidth, glyphHeight, true, juce::SoftwareImageType()));

    if (! values.contains (key))
        values.set (key, neverRendered);

    auto image = images[key];

    if (! (values[key] == value))
    {
        image.clear (image.getBounds());

        juce::Graphics readout (image);

        const auto text = readoutCharacters (value, integerFormat, cells);
        const int length = text.length();

        // The read-out's image has artScale pixels per panel pixel; so do its glyph positions.
        if (showMinus && value < 0.0)
            drawGlyph (readout, PanelLayout::minusXPx * artScale, '-', artScale);

        const int cellPitch = glyphWidth - PanelLayout::glyphOverlapPx * artScale;
        int position = (cells - length) * cellPitch;

        for (int i = 0; i < length; ++i)
        {
            if (text[i] == '.')
            {
                drawGlyph (readout, position - PanelLayout::pointLeftShiftPx * artScale, '.', artScale);
                position += PanelLayout::pointAdvancePx * artScale;
            }
            else
            {
                drawGlyph (readout, position, (char) text[i], artScale);
                position += cellPitch;
            }
        }
    }

    values.set (key, value);
    PanelImages::drawAt (g, image, artScale, x, PanelLayout::readoutYPx);
}

void PalveroAudioProcessorEditor::drawGlyph (juce::Graphics& g, int x, char c, int artScale)
{
    using PanelImages::Image;

    if (c == '-')
    {
        const auto minus = PanelImages::fetch (Image::minus, artScale);
        if (minus.isValid())
            g.drawImageAt (minus, x, 0);
    }
    else if (c == '.')
    {
        const auto point = PanelImages::fetch (Image::point, artScale);
        if (point.isValid())
            g.drawImageAt (point, x, 0);
    }
    else if (c >= '0' && c <= '9')
    {
        const auto digits = PanelImages::fetch (Image::digits, artScale);
        if (digits.isValid())
        {
            const int glyphHeight = digits.getHeight() / PanelLayout::digitFrames;
            g.drawImage (digits, x, 0, digits.getWidth(), glyphHeight, 0, (c - '0') * glyphHeight, digits.getWidth(),
                         glyphHeight);
        }
    }
}

//==============================================================================
namespace
{
// What the About box and the update prompt say, in one language.
struct DialogTexts
{
    juce::String aboutTitle, aboutText;
    juce::String updateTitle, updateMessage, openPageButton, laterButton;
};

constexpr const char* productVersion = JucePlugin_VersionString;   // the project's one version declaration

// The parties credited in the About box, in the order of its credit labels, and its last line.
constexpr std::array<const char*, 4> creditNames { "Ren Ishikawa", "Lea Marchetti", "KORVEN-SONA", "KORVEN-SONA" };
constexpr const char* rightsLine = "Copyright (C) KORVEN-SONA. All rights reserved.";

constexpr int openPageResult = 1;
constexpr int laterResult = 2;
constexpr int okResult = 1;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The version, an empty line, one line per credit, an empty line and the rights line.
juce::String aboutTextWith (const std::array<const char*, 4>& creditLabels)
{
    juce::String text;
    text << "Version:" << productVersion << "\n"
         << "\n";

    for (size_t i = 0; i < creditLabels.size(); ++i)
        text << utf8 (creditLabels[i]) << creditNames[i] << "\n";

    text << "\n"
         << rightsLine;
    return text;
}

// Japanese when the language tag starts with "ja" (exactly so: "JA-JP" is not Japanese);
// English otherwise, also when the language is unknown.
DialogTexts dialogTextsFor (const juce::String& language)
{
    if (language.startsWith ("ja"))
        return { juce::String (productName) + utf8 ("について"),
                 aboutTextWith ({ "サウンドデザイン : ", "UIデザイン : ", "開発 : ", "販売 : " }),
                 utf8 ("新しいバージョンの") + productName + utf8 ("がリリースされています"),
                 utf8 ("Webサイトから新しいバージョンを入手しますか？ "),
                 utf8 ("はい"),
                 utf8 ("いいえ") };

    return { "About " + juce::String (productName),
             aboutTextWith ({ "Sound design : ", "UI Design : ", "Development : ", "Distribute : " }),
             "New " + juce::String (productName) + " is released",
             "Do you want to get the new version ? ",
             "Yes, open the webpage",
             "No, check later" };
}

// The maker's home page, where a newer version can be had.
juce::URL makerHomePage()
{
    return juce::URL ("https://" PALVERO_COMPANY_DOMAIN "/");
}
} // namespace

void PalveroAudioProcessorEditor::showAboutOrUpdatePrompt()
{
    // The language is read on every click, so a change of the system's language shows at once.
    const auto texts = dialogTextsFor (DisplayLanguage::get());

    if (! audioProcessor.updateAvailable.load())
    {
        showAboutBox (texts.aboutTitle, texts.aboutText);
        return;
    }

    updateWindow = std::make_unique<juce::AlertWindow> (texts.updateTitle, texts.updateMessage,
                                                        juce::MessageBoxIconType::WarningIcon, nullptr);
    useSoftwareRenderer (*updateWindow);
    updateWindow->addButton (texts.openPageButton, openPageResult);
    updateWindow->addButton (texts.laterButton, laterResult);

    // The host can close the panel while the prompt is open. The prompt is destroyed with the
    // editor, and the framework still reports the end of its modal state afterwards: then both
    // pointers are null and nothing follows. The same holds for a prompt replaced by a newer one.
    juce::Component::SafePointer<PalveroAudioProcessorEditor> editor (this);
    juce::Component::SafePointer<juce::AlertWindow> prompt (updateWindow.get());

    auto onPromptEnded = [editor, prompt, aboutTitle = texts.aboutTitle, aboutText = texts.aboutText] (int result)
    {
        if (editor == nullptr || prompt == nullptr)
            return;

        prompt->exitModalState (result);
        prompt->setVisible (false);

        if (result == openPageResult)
        {
            DefaultBrowser::open (makerHomePage());
            return;
        }

        // Declined, or closed some other way: the user still gets the About box they asked for.
        editor->showAboutBox (aboutTitle, aboutText);
    };

    updateWindow->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onPromptEnded)), false);
    updateWindow->grabKeyboardFocus();
}

void PalveroAudioProcessorEditor::showAboutBox (const juce::String& title, const juce::String& text)
{
    aboutWindow = std::make_unique<juce::AlertWindow> (title, juce::String(), juce::MessageBoxIconType::NoIcon, nullptr);
    useSoftwareRenderer (*aboutWindow);
    aboutWindow->addButton ("  OK  ", okResult);
    aboutWindow->setMessage (text);

    // Touches only the box itself, which may have gone with the editor by the time this runs.
    juce::Component::SafePointer<juce::AlertWindow> about (aboutWindow.get());

    aboutWindow->enterModalState (true,
                                  juce::ModalCallbackFunction::create ([about] (int result)
                                                                       {
                                                                           if (about != nullptr)
                                                                           {
                                                                               about->exitModalState (result);
                                                                               about->setVisible (false);
                                                                           }
                                                                       }),
                                  false);
    aboutWindow->grabKeyboardFocus();
}
