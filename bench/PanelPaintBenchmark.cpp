// CPU time of one tick of the front panel's timer with the painting it asks for, with the panel
// painted into memory the way a window system repaints it (tests/editor/PanelScreen.h): idle, one
// knob turning, the GR lamp moving, and the whole panel painted every tick for comparison, each on
// a screen with one physical pixel per panel pixel (argument 1) and with twice as many each way
// (argument 2, drawn from the double-resolution art). A tick's CPU time over the 50 ms between
// ticks is the part of one core the panel takes.

#include <benchmark/benchmark.h>

#include "editor/PalveroAudioProcessorEditor.h"
#include "processor/PalveroAudioProcessor.h"
#include "tests/editor/PanelScreen.h"

#include <cmath>

namespace
{
constexpr double ticksPerSecond = 1000.0 / PalveroAudioProcessorEditor::timerIntervalMs;

// A knob turned through its whole range in two seconds; a lamp pulsing once a second.
constexpr double knobSecondsPerRange = 2.0;
constexpr double lampPulseHz = 1.0;

struct ShownPanel
{
    explicit ShownPanel (const benchmark::State& state) : screen (editor, (int) state.range (0))
    {
        editor.timerCallback();
        screen.frame();
    }

    void tick()
    {
        editor.timerCallback();
        benchmark::DoNotOptimize (screen.frame());
    }

    PalveroAudioProcessor processor;
    PalveroAudioProcessorEditor editor { processor };
    PanelScreen screen;
};

void panelTickIdle (benchmark::State& state)
{
    ShownPanel panel (state);

    for (auto _ : state)
        panel.tick();

}

void panelTickOneKnobTurning (benchmark::State& state)
{
    ShownPanel panel (state);
    const double stepPerTick = 1.0 / (knobSecondsPerRange * ticksPerSecond);
    double value = 0.0;

    for (auto _ : state)
    {
        value = std::fmod (value + stepPerTick, 1.0);
        panel.processor.amountParam->setValueNotifyingHost ((float) value);
        panel.tick();
    }

}

void panelTickLampMoving (benchmark::State& state)
{
    ShownPanel panel (state);
    const double phasePerTick = 2.0 * juce::MathConstants<double>::pi * lampPulseHz / ticksPerSecond;
    double phase = 0.0;

    for (auto _ : state)
    {
        phase += phasePerTick;
        panel.processor.meterValue = 0.5 + 0.4 * std::sin (phase);
        panel.tick();
    }

}

void panelTickWholePanel (benchmark::State& state)
{
    ShownPanel panel (state);

    for (auto _ : state)
    {
        panel.editor.repaint();
        panel.tick();
    }

}
} // namespace

BENCHMARK (panelTickIdle)->Arg (1)->Arg (2);
BENCHMARK (panelTickOneKnobTurning)->Arg (1)->Arg (2);
BENCHMARK (panelTickLampMoving)->Arg (1)->Arg (2);
BENCHMARK (panelTickWholePanel)->Arg (1)->Arg (2);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
