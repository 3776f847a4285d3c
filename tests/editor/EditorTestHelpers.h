#pragma once

// What the front-panel tests share: an editor whose read-out state can be looked at, a host
// that records what the processor tells it, a mouse that acts through the window system's
// event path, and helpers to compare what the panel shows with the committed artwork.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "BinaryData.h"
#include "editor/PalveroAudioProcessorEditor.h"
#include "editor/PanelLayout.h"
#include "processor/PalveroAudioProcessor.h"

// The editor with its read-out caches and display values in reach of the tests.
class InspectableEditor : public PalveroAudioProcessorEditor
{
public:
    using PalveroAudioProcessorEditor::PalveroAudioProcessorEditor;

    using PalveroAudioProcessorEditor::readoutImages;
    using PalveroAudioProcessorEditor::readoutValues;
    using PalveroAudioProcessorEditor::trimDisplay;
    using PalveroAudioProcessorEditor::amountDisplay;
    using PalveroAudioProcessorEditor::wideDisplay;
    using PalveroAudioProcessorEditor::bassDisplay;
    using PalveroAudioProcessorEditor::outDisplay;

    juce::Component* childNamed (const juce::String& name) const
    {
        for (auto* child : getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    juce::Image snapshot() { return createComponentSnapshot (getLocalBounds(), true, 1.0f); }

    // The panel as a screen with scale times the panel's pixels shows it.
    juce::Image snapshotAt (float scale) { return createComponentSnapshot (getLocalBounds(), true, scale); }
};

// Records what a host hears from the processor: gestures and values, by parameter index.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    enum class Kind { begin, value, end };

    struct Event
    {
        Kind kind;
        int index;
        float value;

        bool operator== (const Event& other) const
        {
            return kind == other.kind && index == other.index && (kind != Kind::value || juce::approximatelyEqual (value, other.value));
        }
    };

    explicit HostRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        events.push_back ({ Kind::value, index, newValue });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::begin, index, 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::end, index, 0.0f });
    }

    std::vector<Event> events;

private:
    juce::AudioProcessor& processor;
};

inline std::ostream& operator<< (std::ostream& out, const HostRecorder::Event& e)
{
    const char* kinds[] = { "begin", "value", "end" };
    return out << kinds[(int) e.kind] << "(" << e.index << (e.kind == HostRecorder::Kind::value ? ", " + juce::String (e.value) : juce::String())
               << ")";
}

// The user's mouse on a window: events go in where the window system hands them to the
// framework, so hit-testing, modifiers, double-click timing and drags all apply.
class Mouse
{
public:
    explicit Mouse (juce::Component& window) : peer (*window.getPeer()) {}

    void moveTo (juce::Point<float> position) { send (position, {}); }
    void press (juce::Point<float> position, juce::ModifierKeys mods = {}) { send (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier)); }
    void dragTo (juce::Point<float> position, juce::ModifierKeys mods = {}) { send (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier)); }
    void release (juce::Point<float> position) { send (position, {}); }

    void click (juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        pause();
        moveTo (position);
        press (position, mods);
        release (position);
    }

    void doubleClick (juce::Point<float> position)
    {
        pause();
        moveTo (position);
        press (position);
        release (position);
        press (position);
        release (position);
    }

    // A press, a drag in small steps by (dx, dy), and a release.
    void drag (juce::Point<float> from, juce::Point<float> by, int steps = 20)
    {
        pause();
        moveTo (from);
        press (from);
        for (int i = 1; i <= steps; ++i)
            dragTo (from + by * ((float) i / (float) steps));
        release (from + by);
    }

private:
    // Far enough apart in time that separate gestures never count as one double-click.
    void pause() { time += 2000; }

    void send (juce::Point<float> position, juce::ModifierKeys mods)
    {
        time += 10;
        // The window system reports held keys with the event; the framework keeps them here.
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();
};

//==============================================================================
namespace panel
{
inline juce::Image embedded (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

inline juce::Image panelOn() { return embedded (BinaryData::panel_on_png, BinaryData::panel_on_pngSize); }
inline juce::Image panelOff() { return embedded (BinaryData::panel_off_png, BinaryData::panel_off_pngSize); }
inline juce::Image glass() { return embedded (BinaryData::glass_png, BinaryData::glass_pngSize); }
inline juce::Image digits() { return embedded (BinaryData::digits_png, BinaryData::digits_pngSize); }
inline juce::Image minus() { return embedded (BinaryData::minus_png, BinaryData::minus_pngSize); }
inline juce::Image point() { return embedded (BinaryData::point_png, BinaryData::point_pngSize); }
inline juce::Image lamp() { return embedded (BinaryData::gr_lamp_png, BinaryData::gr_lamp_pngSize); }
inline juce::Image knob() { return embedded (BinaryData::knob_png, BinaryData::knob_pngSize); }
inline juce::Image marker() { return embedded (BinaryData::knob_marker_png, BinaryData::knob_marker_pngSize); }

// The double-resolution set.
namespace x2
{
inline juce::Image panelOn() { return embedded (BinaryData::panel_on_2x_png, BinaryData::panel_on_2x_pngSize); }
inline juce::Image panelOff() { return embedded (BinaryData::panel_off_2x_png, BinaryData::panel_off_2x_pngSize); }
inline juce::Image glass() { return embedded (BinaryData::glass_2x_png, BinaryData::glass_2x_pngSize); }
inline juce::Image digits() { return embedded (BinaryData::digits_2x_png, BinaryData::digits_2x_pngSize); }
inline juce::Image minus() { return embedded (BinaryData::minus_2x_png, BinaryData::minus_2x_pngSize); }
inline juce::Image point() { return embedded (BinaryData::point_2x_png, BinaryData::point_2x_pngSize); }
inline juce::Image lamp() { return embedded (BinaryData::gr_lamp_2x_png, BinaryData::gr_lamp_2x_pngSize); }
inline juce::Image knob() { return embedded (BinaryData::knob_2x_png, BinaryData::knob_2x_pngSize); }
inline juce::Image marker() { return embedded (BinaryData::knob_marker_2x_png, BinaryData::knob_marker_2x_pngSize); }
} // namespace x2

// A copy of a panel-sized image that can be drawn on.
inline juce::Image copyOf (const juce::Image& image)
{
    return image.convertedToFormat (juce::Image::ARGB).createCopy();
}

// The largest difference of any colour channel between two images inside area.
inline int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()));
        }
    return largest;
}

// Mean absolute difference per channel inside area.
inline double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * area.getWidth() * area.getHeight());
}

// Draws one lit glyph of the read-outs: '0'..'9', '-' or '.'.
inline void drawGlyphAt (juce::Graphics& g, char c, int x, int y)
{
    constexpr int w = PanelLayout::glyphWidthPx, h = PanelLayout::glyphHeightPx;

    if (c == '-')
        g.drawImageAt (minus(), x, y);
    else if (c == '.')
        g.drawImageAt (point(), x, y);
    else
        g.drawImage (digits(), x, y, w, h, 0, (c - '0') * h, w, h);
}
} // namespace panel
