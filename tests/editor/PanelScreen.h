#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stands in for the window a panel is shown in, without a window system: it hears every repaint
// the panel or one of its controls asks for, and each frame paints only that region over the
// pixels it kept, as a window system does. Its pixels are what a user would see.
class PanelScreen
{
public:
    // scale: physical pixels per panel pixel, as the window system or the host's content scale
    // sets it.
    explicit PanelScreen (juce::Component& panelToShow, int scaleToShowAt = 1)
        : panel (panelToShow),
          scale (scaleToShowAt),
          pixels (panelToShow.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, panelToShow.getWidth() * scale,
                  panelToShow.getHeight() * scale, true)
    {
        // A hidden component's repaints go nowhere.
        panel.setVisible (true);

        // The panel owns what it is given; the screen keeps a pointer for as long as it lives.
        auto recorderForPanel = std::make_unique<RepaintRecorder> (panel);
        recorder = recorderForPanel.get();
        panel.setCachedComponentImage (recorderForPanel.release());
        panel.repaint();
    }

    ~PanelScreen() { panel.setCachedComponentImage (nullptr); }

    // Paints what was asked for since the last frame; returns that region.
    juce::RectangleList<int> frame()
    {
        auto region = recorder->asked;
        recorder->asked.clear();
        region.clipTo (panel.getLocalBounds());

        if (! region.isEmpty())
        {
            juce::Graphics g (pixels);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.reduceClipRegion (region);
            panel.paintEntireComponent (g, true);
        }

        return region;
    }

    const juce::Image& shown() const { return pixels; }

    // The whole panel painted afresh, as the screen must look.
    juce::Image fullRepaint() const { return panel.createComponentSnapshot (panel.getLocalBounds(), true, (float) scale); }

private:
    struct RepaintRecorder : public juce::CachedComponentImage
    {
        explicit RepaintRecorder (juce::Component& owner) : component (owner) {}

        // Painting inside a parent never happens here: the panel is the top of its tree.
        void paint (juce::Graphics&) override {}

        bool invalidateAll() override
        {
            asked.add (component.getLocalBounds());
            return true;
        }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            asked.add (area);
            return true;
        }

        void releaseResources() override {}

        juce::Component& component;
        juce::RectangleList<int> asked;
    };

    juce::Component& panel;
    const int scale;
    RepaintRecorder* recorder = nullptr;
    juce::Image pixels;
};
