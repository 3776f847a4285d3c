// What the plug-in tells a host about itself in ACFRegisterPlugin, call by call, as this host's
// recording objects saw it.

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using aaxhost::AaxPluginUnderTest;
using aaxhost::RecordingComponentDescriptor;
using aaxhost::RecordingEffectDescriptor;
using aaxhost::RecordingPropertyMap;

namespace
{
// The most significant byte comes first: 0x4D616E75 gives 0x4D, 0x61, 0x6E, 0x75, which reads
// "Manu". A code of 0 gives a string of four null characters, not an empty one.
std::string fourCharacters (uint32_t code)
{
    return { (char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code };
}

// The tests only read what was recorded when the plug-in registered itself, so they do not depend
// on the order they run in.
class AaxDescription : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each check rests on the one before: without a loaded module there is no registration,
        // and without that no description. A fatal failure here keeps the test's body from
        // running.
        ASSERT_TRUE (plugin.module().isLoaded()) << "module '" << AaxPluginUnderTest::modulePath() << "': " << plugin.module().getError();
        ASSERT_EQ (plugin.registrationResult(), ACF_OK) << "ACFRegisterPlugin";
        ASSERT_NE (plugin.description(), nullptr) << "ACFRegisterPlugin handed back no definition made by this host";
    }

    // The pointer may be followed without a check because SetUp has already failed the test if it
    // is null.
    const aaxhost::RecordingCollection& description() const { return *plugin.description(); }

    // The effect, failing the test when there is not exactly one.
    const RecordingEffectDescriptor& effect() const
    {
        const auto* found = plugin.effect();

        // The ASSERT macros work only in functions returning void, so this one throws instead.
        // GoogleTest reports the exception as a failure of the running test.
        if (found == nullptr)
            throw std::runtime_error ("the description does not hold exactly one effect");

        return *found;
    }

    // The property map of a component's one native process procedure.
    static const RecordingPropertyMap* processProperties (const RecordingComponentDescriptor& component)
    {
        // Null stands for none as well as for several, so callers test the result before they use
        // it.
        if (component.nativeProcesses().size() != 1)
            return nullptr;

        return component.nativeProcesses().front().properties.inArg();
    }

    AaxPluginUnderTest& plugin = AaxPluginUnderTest::get();
};
} // namespace

TEST_F (AaxDescription, AddsExactlyOneEffectUnderThePluginIdentifier)
{
    // Fatal, because front() on the next line needs at least one effect.
    ASSERT_EQ (description().effects().size(), 1u) << "AddEffect calls";
    EXPECT_EQ (description().effects().front().id, "com.korvensona.Palvero") << "the effect's identifier";
    EXPECT_EQ (description().numRefusedEffects(), 0) << "effects added with a descriptor this host did not make";
}

TEST_F (AaxDescription, NamesTheManufacturer)
{
    // Comparing the whole list checks the number of calls too: a second name, even the same one
    // again, would fail.
    EXPECT_EQ (description().manufacturerNames(), std::vector<std::string> { "KORVEN-SONA" }) << "SetManufacturerName calls";
}

TEST_F (AaxDescription, NamesThePackageTwice)
{
    // The framework adds the plug-in's description, then its name; for this product both are "Palvero".
    EXPECT_EQ (description().packageNames(), (std::vector<std::string> { "Palvero", "Palvero" })) << "AddPackageName calls, in order";
}

TEST_F (AaxDescription, GivesThePackageVersion)
{
    // The version is packed as major, minor and patch: 1 << 16 | 0 << 8 | 1 is 0x00010001.
    EXPECT_EQ (description().packageVersions(), std::vector<uint32_t> { 0x00010001u }) << "SetPackageVersion calls (1.0.1)";
}

TEST_F (AaxDescription, NamesTheEffectPalveroOnly)
{
    // An additional shorter name for narrow displays would make the list longer and fail here.
    EXPECT_EQ (effect().names(), std::vector<std::string> { "Palvero" }) << "AddName calls";
}

TEST_F (AaxDescription, FilesTheEffectUnderDynamics)
{
    EXPECT_EQ (effect().categories(), std::vector<uint32_t> { (uint32_t) AAX_ePlugInCategory_Dynamics }) << "AddCategory calls";
    // The comparison above does not stop the test when it fails, so the size is checked again
    // before front() is called.
    ASSERT_EQ (effect().categories().size(), 1u);
    // The number is pinned beside the constant, so a header that gave the constant another value
    // would be noticed.
    EXPECT_EQ (effect().categories().front(), 2u) << "AAX_ePlugInCategory_Dynamics";
    EXPECT_TRUE (effect().categoryBypassParameters().empty()) << "AddCategoryBypassParameter calls";
}

TEST_F (AaxDescription, DeclaresNoMetersNoPageTablesNoMidiNodes)
{
    EXPECT_TRUE (effect().meters().empty()) << effect().meters().size() << " meter(s) described";
    EXPECT_TRUE (effect().controlMidiNodes().empty()) << effect().controlMidiNodes().size() << " control MIDI node(s)";

    // Resources of other types are allowed, and an effect with no resources at all passes.
    for (const auto& resource : effect().resources())
        EXPECT_TRUE (resource.type != AAX_eResourceType_PageTable && resource.type != AAX_eResourceType_PageTableDir)
            << "page-table resource " << resource.info;

    // Meters and MIDI nodes can be declared for the effect or as fields of a component's
    // algorithm, so both places are looked at.
    for (size_t i = 0; i < effect().components().size(); ++i)
    {
        const auto& component = *effect().components()[i].inArg();
        EXPECT_TRUE (component.fieldsOfKind (RecordingComponentDescriptor::FieldKind::meters).empty()) << "meter taps in component " << i;
        EXPECT_TRUE (component.fieldsOfKind (RecordingComponentDescriptor::FieldKind::midiNode).empty()) << "a MIDI node in component " << i;
    }
}

TEST_F (AaxDescription, HasItsOwnGui)
{
    EXPECT_NE (effect().procPtr (kAAX_ProcPtrID_Create_EffectGUI), nullptr) << "no Create_EffectGUI procedure";

    for (size_t i = 0; i < effect().components().size(); ++i)
    {
        const auto* properties = processProperties (*effect().components()[i].inArg());
        ASSERT_NE (properties, nullptr) << "component " << i;
        // The property must be there and be 0. A missing one yields an empty optional, which is
        // not equal to 0 and fails as well.
        EXPECT_EQ (properties->value (AAX_eProperty_UsesClientGUI), AAX_CPropertyValue (0))
            << "component " << i << " asks the host for a generic GUI";
    }
}

TEST_F (AaxDescription, RegistersTheDataModelAndGuiProcedures)
{
    EXPECT_NE (effect().procPtr (kAAX_ProcPtrID_Create_EffectParameters), nullptr) << "no Create_EffectParameters procedure";

    std::set<AAX_CProcPtrID> ids;

    // The set alone would hide a repeated ID. insert() reports false in its second member when the
    // ID is already there, which shows the duplicate.
    for (const auto& [id, pointer] : effect().procPtrs())
        EXPECT_TRUE (ids.insert (id).second) << "procedure " << id << " added twice";

    // Equality works both ways: a missing procedure fails, and so does any beyond these two.
    EXPECT_EQ (ids, (std::set<AAX_CProcPtrID> { kAAX_ProcPtrID_Create_EffectParameters, kAAX_ProcPtrID_Create_EffectGUI }))
        << "no host processor, direct data, task agent or session document client";
}

TEST_F (AaxDescription, HasAMonoAndAStereoComponentAndNoOther)
{
    // Fatal, because the loop below indexes components 0 and 1 directly.
    ASSERT_EQ (effect().components().size(), 2u) << "AddComponent calls";
    EXPECT_EQ (effect().numRefusedComponents(), 0);

    // The position counts: component 0 must be the mono one and component 1 the stereo one. Each
    // has the same format going in and coming out.
    const std::pair<AAX_EStemFormat, const char*> expected[] = { { AAX_eStemFormat_Mono, "mono" }, { AAX_eStemFormat_Stereo, "stereo" } };

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (std::string ("component ") + std::to_string (i) + ", " + expected[i].second + " -> " + expected[i].second);
        const auto& component = *effect().components()[i].inArg();
        const auto* properties = processProperties (component);
        // Null here means that the component has no native process procedure or more than one.
        ASSERT_NE (properties, nullptr) << "not exactly one native process procedure";
        EXPECT_EQ (properties->value (AAX_eProperty_InputStemFormat), (AAX_CPropertyValue) expected[i].first);
        EXPECT_EQ (properties->value (AAX_eProperty_OutputStemFormat), (AAX_CPropertyValue) expected[i].first);
        EXPECT_EQ (component.numOtherProcessProcs(), 0) << "DSP or property-map process procedures";
        EXPECT_EQ (component.fieldsOfKind (RecordingComponentDescriptor::FieldKind::audioIn).size(), 1u);
        EXPECT_EQ (component.fieldsOfKind (RecordingComponentDescriptor::FieldKind::audioOut).size(), 1u);
    }
}

// Per component, the properties of its process procedure, each added once and in this order.
TEST_F (AaxDescription, DeclaresEachComponentsPropertiesInOrder)
{
    ASSERT_EQ (effect().components().size(), 2u);
    const AAX_EStemFormat stems[] = { AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo };
    // Kept outside the loop so that IDs are compared across the components as well: two components
    // with two IDs each must give four different values.
    std::set<AAX_CPropertyValue> pluginIds;

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE ("component " + std::to_string (i));
        const auto* properties = processProperties (*effect().components()[i].inArg());
        ASSERT_NE (properties, nullptr);

        // The text beside each property serves only the failure messages; the comparison uses the
        // constant.
        const std::vector<std::pair<AAX_EProperty, const char*>> order {
            { AAX_eProperty_ManufacturerID, "ManufacturerID (11)" },
            { AAX_eProperty_ProductID, "ProductID (12)" },
            { AAX_eProperty_CanBypass, "CanBypass (60)" },
            { AAX_eProperty_InputStemFormat, "InputStemFormat (51)" },
            { AAX_eProperty_OutputStemFormat, "OutputStemFormat (52)" },
            { AAX_eProperty_UsesClientGUI, "UsesClientGUI (151)" },
            { AAX_eProperty_PlugInID_Native, "PlugInID_Native (13)" },
            { AAX_eProperty_PlugInID_AudioSuite, "PlugInID_AudioSuite (14)" },
            { AAX_eProperty_Constraint_MultiMonoSupport, "Constraint_MultiMonoSupport (304)" },
            { AAX_eProperty_ObservesTransportState, "ObservesTransportState (309)" },
        };

        const auto& added = properties->additions();
        // Fatal, because added[n] is read below for every entry of the expected order. Equal sizes
        // together with a match at each position also rule out a property added twice.
        ASSERT_EQ (added.size(), order.size()) << "properties added";
        EXPECT_EQ (properties->numRemovals(), 0);

        for (size_t n = 0; n < order.size(); ++n)
        {
            EXPECT_EQ (added[n].property, order[n].first) << "property " << n << " should be " << order[n].second << ", is " << (int) added[n].property;
            EXPECT_FALSE (added[n].isPointerSized) << order[n].second;
        }

        // A missing property becomes 0 through value_or, which turns into four null characters.
        // The comparison then fails in the normal way, without an exception.
        EXPECT_EQ (fourCharacters ((uint32_t) properties->value (AAX_eProperty_ManufacturerID).value_or (0)), "Manu");
        EXPECT_EQ (fourCharacters ((uint32_t) properties->value (AAX_eProperty_ProductID).value_or (0)), "Qbzt");
        // Checked against this component's own stem format, since the order above tells only that
        // the property was added, not its value.
        EXPECT_EQ (properties->value (AAX_eProperty_InputStemFormat), (AAX_CPropertyValue) stems[i]);
        EXPECT_EQ (properties->value (AAX_eProperty_OutputStemFormat), (AAX_CPropertyValue) stems[i]);
        EXPECT_EQ (properties->value (AAX_eProperty_UsesClientGUI), AAX_CPropertyValue (0));
        EXPECT_EQ (properties->value (AAX_eProperty_ObservesTransportState), AAX_CPropertyValue (1));

        const auto nativeId = properties->value (AAX_eProperty_PlugInID_Native);
        const auto audioSuiteId = properties->value (AAX_eProperty_PlugInID_AudioSuite);
        // Both optionals are dereferenced below, so the test has to stop here if either is empty.
        ASSERT_TRUE (nativeId.has_value() && audioSuiteId.has_value());
        // The set would catch this case too, but this check says directly that the clash is inside
        // one component.
        EXPECT_NE (*nativeId, *audioSuiteId) << "native and AudioSuite plug-in IDs are the same";
        // insert() gives false when an earlier component has already used the value, as either
        // kind of ID.
        EXPECT_TRUE (pluginIds.insert (*nativeId).second) << "native ID " << fourCharacters ((uint32_t) *nativeId) << " used twice";
        EXPECT_TRUE (pluginIds.insert (*audioSuiteId).second) << "AudioSuite ID " << fourCharacters ((uint32_t) *audioSuiteId) << " used twice";
    }
}

// The options a Pro Tools user gets come from three of the properties: bypass from CanBypass,
// multi-mono instances on tracks wider than stereo from Constraint_MultiMonoSupport, offline
// processing in AudioSuite from an AudioSuite plug-in ID (PlugInID_AudioSuite) beside the native one.
TEST_F (AaxDescription, AllowsBypassMultiMonoAndAudioSuite)
{
    // Without a component the loop would check nothing and the test would pass, so an empty list
    // fails first.
    ASSERT_FALSE (effect().components().empty());

    for (size_t i = 0; i < effect().components().size(); ++i)
    {
        SCOPED_TRACE ("component " + std::to_string (i));
        const auto* properties = processProperties (*effect().components()[i].inArg());
        ASSERT_NE (properties, nullptr);
        EXPECT_EQ (properties->value (AAX_eProperty_CanBypass), AAX_CPropertyValue (1)) << "bypass not allowed";
        EXPECT_EQ (properties->value (AAX_eProperty_Constraint_MultiMonoSupport), AAX_CPropertyValue (1)) << "multi-mono not allowed";
        // Any value will do here; that the IDs differ from each other is checked in
        // DeclaresEachComponentsPropertiesInOrder.
        EXPECT_TRUE (properties->value (AAX_eProperty_PlugInID_AudioSuite).has_value()) << "no AudioSuite plug-in ID: no AudioSuite";
    }
}

TEST_F (AaxDescription, HasNoSideChainInputAndNoAuxiliaryOutputs)
{
    for (size_t i = 0; i < effect().components().size(); ++i)
    {
        SCOPED_TRACE ("component " + std::to_string (i));
        const auto& component = *effect().components()[i].inArg();
        EXPECT_TRUE (component.fieldsOfKind (RecordingComponentDescriptor::FieldKind::sideChainIn).empty()) << "side-chain input";
        EXPECT_TRUE (component.auxOutputStems().empty()) << component.auxOutputStems().size() << " auxiliary output stem(s)";

        // A component without exactly one native process procedure is passed over here, as other
        // tests already fail on it. The property must be absent altogether: even one set to 0
        // would fail.
        if (const auto* properties = processProperties (component))
            EXPECT_FALSE (properties->value (AAX_eProperty_SupportsSideChainInput).has_value());
    }
}
