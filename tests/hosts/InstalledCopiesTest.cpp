#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/common/MappedFiles.h"
#include "tests/hosts/BuiltPluginLoader.h"
#include "tests/hosts/BuiltPluginScan.h"
#include "tests/hosts/HostSession.h"

#if JUCE_PLUGINHOST_LV2
 #include "tests/hosts/Lv2SearchPath.h"
#endif

// Palvero installed more than once on a machine, as users end up with it: the package in the
// system's plug-in folders beside a build of their own or an old copy in their home folder. The
// suite's hosts load the build under test whatever else is installed, and a host that sees two
// copies of a format survives the stress of a session: instances made and destroyed with their
// panels open while audio runs.
namespace
{
constexpr double sampleRateHz = 44100.0;
constexpr int blockSize = 256;

// A second copy of a built binary (bundle folder or module file) in a folder of its own.
class InstalledCopies : public ::testing::Test
{
protected:
    juce::File copyInto (const juce::File& folder, const juce::String& builtPath)
    {
        const juce::File built (builtPath);
        const auto copy = folder.getChildFile (built.getFileName());
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (built.isDirectory() ? built.copyDirectoryTo (copy) : built.copyFileTo (copy)) << copy.getFullPathName();
        return copy;
    }

    juce::TemporaryFile scratch;
    juce::File folders { scratch.getFile() };

    void TearDown() override { folders.deleteRecursively(); }
};

#if JUCE_PLUGINHOST_LV2 && defined (PALVERO_LV2_BUNDLE)
const char* const lv2Library = "libPalvero.so";

// HOME points at a folder of the test's own for as long as it lives, so a copy can be put into
// "the user's LV2 folder" without touching the real one.
struct ScopedHome
{
    explicit ScopedHome (const juce::File& home) : previous (std::getenv ("HOME"))
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
    }

    juce::String previous;
};

TEST_F (InstalledCopies, TheTestsLoadTheBuiltLv2EvenWithAnotherCopyInTheUsersLv2Folder)
{
    // When several bundles declare the plug-in, lilv takes its binary from the file name that
    // sorts first, whatever the search order. The user's home is made beside the build's LV2
    // folder under a name that sorts before it, so a usual host never runs the build's audio code
    // here, wherever the build tree and the installed copies are.
    const juce::File builtBundle (PALVERO_LV2_BUNDLE);
    const auto builtFolder = builtBundle.getParentDirectory();
    const auto home = builtFolder.getParentDirectory().getChildFile (".installed-copies-home");
    struct RemovedAtTheEnd { juce::File folder; ~RemovedAtTheEnd() { folder.deleteRecursively(); } } removeHome { home };
    home.deleteRecursively();
    copyInto (home.getChildFile (".lv2"), PALVERO_LV2_BUNDLE);
    const ScopedHome scopedHome (home);
    const auto built = canonicalPath (builtBundle.getChildFile (lv2Library).getFullPathName().toStdString());

    // The suite's hosts take the build, for the audio and for the panel: no other copy is mapped.
    {
        BuiltPluginLoader loader ("LV2");
        juce::String error;
        auto instance = loader.instantiate (sampleRateHz, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
        EXPECT_EQ (mappedFilesNamed (lv2Library), std::set<std::string> { built });
    }

    // A host that searches the usual folders first takes another copy: what kept it away above
    // is the suite's search path.
    {
        Lv2SearchPath::searchOnly ({});
        BuiltPluginLoader usualHost ("LV2", PALVERO_LV2_BUNDLE, std::make_unique<juce::LV2PluginFormat>());
        juce::String error;
        auto instance = usualHost.instantiate (sampleRateHz, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
        auto others = mappedFilesNamed (lv2Library);
        others.erase (built);
        EXPECT_FALSE (others.empty()) << "a usual host loaded the build alone, so this test shows nothing";
    }

    // The search path holds the build's folder alone: a scan finds one Palvero, the build's.
    auto format = BuiltPluginScan::makeFormat ("LV2", PALVERO_LV2_BUNDLE);
    const auto identifiers = format->searchPathsForPlugins (juce::FileSearchPath (builtFolder.getFullPathName()), true, false);
    EXPECT_EQ (identifiers.size(), 1) << identifiers.joinIntoString (", ").toStdString();
}

// Which copy's binary lilv gives for the audio and which for the panel, when two bundles declare
// both, follows orderings of its own store, not the search path: the same pair of folders mixes
// the copies in one build tree and not in another. The copy the host is to run the audio from
// declares no panel in its manifest, and its folder's name sorts first (lilv takes the audio
// binary from the name that sorts first), so the host always runs the audio of one copy and
// opens the panel of the other.
void declareNoPanel (const juce::File& bundle)
{
    // The manifest's statements are separated by blank lines; the panel's is the one typed ui:.
    const auto manifest = bundle.getChildFile ("manifest.ttl");
    const auto text = manifest.loadFileAsString().toStdString();
    std::string kept;
    int removed = 0;

    for (std::size_t start = 0; start < text.size();)
    {
        const auto end = std::min (text.find ("\n\n", start), text.size());
        const auto statement = text.substr (start, end - start);

        if (statement.find ("a ui:") != std::string::npos)
            ++removed;
        else
            kept += statement + "\n\n";

        start = end + 2;
    }

    EXPECT_EQ (removed, 1) << "the manifest should declare one panel";
    EXPECT_TRUE (manifest.replaceWithText (kept));
}

// The host hands the panel of one copy the instance of the other: the panel must still be made by
// the copy that made the instance, every time, and nothing of the other copy may outlive its
// unloading.
TEST_F (InstalledCopies, AnLv2HostThatTakesThePanelFromTheOtherCopySurvivesASessionOfPanels)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    const auto audioFolder = folders.getChildFile ("lv2-a");
    const auto panelFolder = folders.getChildFile ("lv2-b");
    const auto audioCopy = copyInto (audioFolder, PALVERO_LV2_BUNDLE);
    const auto panelCopy = copyInto (panelFolder, PALVERO_LV2_BUNDLE);
    declareNoPanel (audioCopy);

    Lv2SearchPath::searchOnly ({ audioFolder.getFullPathName(), panelFolder.getFullPathName() });
    BuiltPluginLoader loader ("LV2", audioCopy.getFullPathName(), std::make_unique<juce::LV2PluginFormat>());

    const auto audioLibrary = canonicalPath (audioCopy.getChildFile (lv2Library).getFullPathName().toStdString());
    const auto panelLibrary = canonicalPath (panelCopy.getChildFile (lv2Library).getFullPathName().toStdString());

    // The stress test's session: instances made and destroyed, every third with its panel open.
    runSessionOfInstances (loader, 24, [&] (int i)
    {
        if (i == 0)
        {
            const auto mapped = mappedFilesNamed (lv2Library);
            EXPECT_EQ (mapped.count (audioLibrary) + mapped.count (panelLibrary), 2u)
                << "the host did not mix the two copies, so this test shows nothing";
        }
    });
}
#endif

// VST3 and VST 2 hosts load a module by its path, with the panel in the same module: two copies
// are two modules, each whole. Instances of both live side by side with their panels open.
class InstalledCopiesOfAModule : public InstalledCopies, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (InstalledCopiesOfAModule, BothCopiesRunSideBySideWithTheirPanelsOpen)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    const juce::String formatName (GetParam());
    BuiltPluginLoader built (formatName);
    const auto otherCopy = copyInto (folders.getChildFile ("other"), built.binaryPath());
    BuiltPluginLoader other (formatName, otherCopy.getFullPathName(), BuiltPluginScan::makeFormat (formatName, otherCopy.getFullPathName()));

    for (int i = 0; i < 4; ++i)
    {
        juce::String error;
        auto first = built.instantiate (sampleRateHz, blockSize, error);
        ASSERT_NE (first, nullptr) << error;
        auto second = other.instantiate (sampleRateHz, blockSize, error);
        ASSERT_NE (second, nullptr) << error;

        runInstance (*first, true, [&] { runInstance (*second, true); });

        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, InstalledCopiesOfAModule, ::testing::ValuesIn ([] {
                              std::vector<const char*> formats { "VST3" };
                              if (BuiltPluginLoader::formatsBuilt().contains ("VST"))
                                  formats.push_back ("VST");
                              return formats;
                          }()),
                          [] (const auto& info) { return std::string (info.param); });
} // namespace
