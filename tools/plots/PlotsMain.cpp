// palvero-plots: measures the processor and draws the user manual's figures as PNG files.
//   palvero-plots OUTPUT_FOLDER

#include "tools/plots/ChartFonts.h"
#include "tools/plots/ManualPlots.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: palvero-plots OUTPUT_FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;

    const auto outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const ChartFonts fonts;

    if (! fonts.isReady())
    {
        std::cerr << fonts.getProblem();
        return 1;
    }

    if (! outputFolder.createDirectory())
    {
        std::cerr << "cannot create " << outputFolder.getFullPathName() << "\n";
        return 1;
    }

    const ManualPlots plots (fonts);

    for (const auto& figure : plots.drawAll())
    {
        const auto file = outputFolder.getChildFile (figure.fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (out.failedToOpen() || ! png.writeImageToStream (figure.image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        out.flush();

        // Read back, so a file that a PNG reader cannot open, or opens at another size, is never
        // left for the manual to show.
        const auto written = juce::ImageFileFormat::loadFrom (file);

        if (written.getWidth() != figure.image.getWidth() || written.getHeight() != figure.image.getHeight())
        {
            std::cerr << "the PNG written to " << file.getFullPathName() << " does not read back as a "
                      << figure.image.getWidth() << " x " << figure.image.getHeight() << " image\n";
            return 1;
        }

        std::cout << figure.report << "  -> " << file.getFullPathName() << " (" << figure.image.getWidth() << " x "
                  << figure.image.getHeight() << ")\n\n" << std::flush;
    }

    return 0;
}
