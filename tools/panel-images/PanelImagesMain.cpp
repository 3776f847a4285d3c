#include "PanelArt.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Writes the nine front-panel PNGs and their 2x versions (<name>_2x.png) into a folder (default:
// resources/images of the source tree this tool was built from).
//   palvero-panel-images [OUTPUT_FOLDER]
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    const juce::File outputFolder (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                            : juce::File (PALVERO_DEFAULT_IMAGE_FOLDER));

    PanelArt art;

    if (! art.isReady())
    {
        std::cerr << art.getProblem();
        return 1;
    }

    if (! outputFolder.createDirectory())
    {
        std::cerr << "cannot create " << outputFolder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& named : art.renderAll())
    {
        const auto file = outputFolder.getChildFile (named.fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (out.failedToOpen() || ! png.writeImageToStream (named.image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "  " << named.image.getWidth() << " x " << named.image.getHeight() << "\n";
    }

    return 0;
}
