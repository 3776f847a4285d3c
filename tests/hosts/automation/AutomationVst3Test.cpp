// Automation as a VST3 host delivers it: each block's parameter changes go to
// IAudioProcessor::process in ProcessData::inputParameterChanges, one queue per parameter, each
// point with its sample offset inside the block. The host here is our own, on the interface
// headers alone: it loads the built bundle's module, makes the component and the edit controller
// from its factory, connects them, finds the parameters by title and processes the test signal
// with queues it fills itself.
//
// Measured: a point at any offset of the block lands at the block's first frame, and the block is
// made with the queue's last value throughout. The framework's VST3 client reads only the last
// point of each queue, before the block is processed.

#include <gtest/gtest.h>

#include "AutomationMeasurement.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <dlfcn.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using automation::Point;
using automation::Stereo;

namespace
{
constexpr double sampleRateHz = 48000.0;

#if defined(__x86_64__)
// Both ends carry a slash, because Vst3Module pastes this between the bundle's path and the
// module's file name.
constexpr const char* moduleFolder = "/Contents/x86_64-linux/";
#elif defined(__aarch64__)
constexpr const char* moduleFolder = "/Contents/aarch64-linux/";
#else
 #error "the bundle folder of this architecture's VST3 module is not known here"
#endif

// A TUID is a plain character array, so == between two of them would compare addresses. iidEqual
// compares the bytes.
bool sameId (const TUID a, const FUID& b) { return FUnknownPrivate::iidEqual (a, b.toTUID()); }

// Characters of 128 and above become '?', so a title holding one is filed under its '?' form, and
// two titles that differ just there would share one key in parameterIds. Plain ASCII titles, which
// the tests look up, come through unchanged.
std::string toUtf8 (const Vst::String128 text)
{
    std::string result;

    // A title that fills all 128 places has no terminating zero, so the length is checked before
    // the character is read.
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += text[i] < 128 ? (char) text[i] : '?';

    return result;
}

// Our objects live as long as the instance that is handed them: they count no references.
#define PALVERO_HOST_OBJECT_REFERENCES                \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

// The context passed to initialize() of both the component and the controller. It does no more
// than answer for its interface and give a name, and since its reference count is fixed at 1,
// whoever creates it must keep it alive until both have been terminated.
class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (sameId (iid, FUnknown::iid) || sameId (iid, Vst::IHostApplication::iid))
        {
            *object = static_cast<Vst::IHostApplication*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    PALVERO_HOST_OBJECT_REFERENCES

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char text[] = "Palvero automation host";
        // The zeros go in first because the copy leaves out the literal's own terminator (sizeof
        // counts it, hence the - 1). What follows the name is then already the end of the string.
        std::fill (name, name + 128, 0);
        std::copy (text, text + sizeof (text) - 1, name);
        return kResultOk;
    }

    // The component and the controller are connected directly; the host makes no messages.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

// One parameter's points for one block, as the host hands them in; the plug-in only reads them.
class ParamValueQueue final : public Vst::IParamValueQueue
{
public:
    // The queue owns its points: the vector is taken by value and moved in, so a caller's list can
    // be used again for the next render.
    ParamValueQueue (Vst::ParamID idToUse, std::vector<Point> pointsToUse) : id (idToUse), points (std::move (pointsToUse)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (sameId (iid, FUnknown::iid) || sameId (iid, Vst::IParamValueQueue::iid))
        {
            *object = static_cast<Vst::IParamValueQueue*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    PALVERO_HOST_OBJECT_REFERENCES

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        // On an index outside the list both output arguments keep what the caller had in them.
        if (index < 0 || index >= (int32) points.size())
            return kResultFalse;

        // The float widens to the double ParamValue without rounding, so the plug-in receives
        // exactly the number the test later compares with.
        sampleOffset = points[(size_t) index].frame;
        value = points[(size_t) index].value;
        return kResultTrue;
    }

    // The lists are the host's input to the plug-in and stay fixed once made, so adding is refused
    // here and in addParameterData.
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    const Vst::ParamID id;
    const std::vector<Point> points;
};

// The changes of one block. It owns its queues, and the pointers from getParameterData are good
// for as long as it lives, which in render() is one pass of the block loop. Adding the same ID
// twice makes two queues, not one merged queue.
class ParameterChanges final : public Vst::IParameterChanges
{
public:
    void add (Vst::ParamID id, std::vector<Point> points) { queues.emplace_back (id, std::move (points)); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (sameId (iid, FUnknown::iid) || sameId (iid, Vst::IParameterChanges::iid))
        {
            *object = static_cast<Vst::IParameterChanges*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    PALVERO_HOST_OBJECT_REFERENCES

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

private:
    std::deque<ParamValueQueue> queues; // stay where they are as more are added
};

#undef PALVERO_HOST_OBJECT_REFERENCES

// The module stays loaded for the life of the process, as in a host that scanned it.
class Vst3Module
{
public:
    // Failures do not throw: they leave factory null and a text in error, which the fixture's
    // SetUp turns into a test failure.
    explicit Vst3Module (const std::string& bundle)
    {
        // For a bundle "out/Name.vst3" this gives "Name.vst3", and the module is "Name.so" in the
        // architecture's folder below Contents. A path without a slash works too, since npos + 1
        // is 0, but one ending in a slash would leave the name empty.
        const auto name = bundle.substr (bundle.find_last_of ('/') + 1);
        path = bundle + moduleFolder + name.substr (0, name.find_last_of ('.')) + ".so";
        // RTLD_NOW makes an unresolved symbol fail here, with a message, and not later in the
        // middle of a call. RTLD_LOCAL keeps the module's symbols from being used to resolve those
        // of libraries loaded after it.
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = dlerror();
            return;
        }

        using ModuleEntry = bool (*) (void*);
        using GetFactory = IPluginFactory* (PLUGIN_API*) ();
        auto* entry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry"));
        auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

        // The order matters: both pointers are checked before the entry function is called, and
        // the module must have been entered before its factory is asked for.
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
        {
            error = path + " has no ModuleEntry or GetPluginFactory, or ModuleEntry failed";
            return;
        }

        // This reference belongs to the Vst3Module, which gives it back in its destructor.
        factory = getFactory();

        if (factory == nullptr)
            error = "GetPluginFactory returned no factory";
    }

    // The factory is released before ModuleExit, since its code and data belong to the module
    // being shut down. There is no dlclose, so the code stays mapped afterwards.
    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();

        if (auto* exit = handle != nullptr ? reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")) : nullptr)
            exit();
    }

    std::string path, error;
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
};

// One effect made the way a host makes it, processing 32-bit stereo in blocks.
class Vst3Effect
{
public:
    // Takes the effect through the start-up a host performs, one stage after the other. A stage
    // that fails sets problem and returns; the object still counts as constructed, so the
    // destructor runs and cleans up whatever had been made by then.
    Vst3Effect (IPluginFactory& factory, HostApplication& host)
    {
        PClassInfo info {};

        // Stops at the first audio effect class. If there is none, info is left with the last
        // class that was read, which is why the category is tested again below.
        for (int32 i = 0; i < factory.countClasses(); ++i)
            if (factory.getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                break;

        // The short-circuit keeps the order: the component is created, then initialized, and then
        // asked for its processor interface. component and processor each hold a reference of
        // their own.
        if (std::string (info.category) != kVstAudioEffectClass
            || factory.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
            || component->initialize (&host) != kResultOk
            || component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk)
        {
            problem = "no audio effect class, or its component did not start";
            return;
        }

        // The controller is expected to be a separate class made from the same factory. A
        // component that names no controller class ends with a problem here.
        TUID controllerId {};

        if (component->getControllerClassId (controllerId) != kResultOk
            || factory.createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller->initialize (&host) != kResultOk)
        {
            problem = "the edit controller did not start";
            return;
        }

        // Both pointers start out null, so testing them below stands in for the two return codes.
        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentConnection));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerConnection));

        if (componentConnection == nullptr || controllerConnection == nullptr
            || componentConnection->connect (controllerConnection) != kResultOk
            || controllerConnection->connect (componentConnection) != kResultOk)
        {
            problem = "component and controller could not be connected";
            return;
        }

        // Titles are the keys because the tests know parameters by name, while queues need the ID.
        // With two parameters of the same title the later one would win.
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo parameter {};

            if (controller->getParameterInfo (i, parameter) == kResultOk)
                parameterIds[toUtf8 (parameter.title)] = parameter.id;
        }

        Vst::SpeakerArrangement stereoIn = Vst::SpeakerArr::kStereo, stereoOut = Vst::SpeakerArr::kStereo;
        // blockFrames is the largest block the plug-in is told to expect, so process() must not be
        // called with more frames than that.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, automation::blockFrames, sampleRateHz };

        // Bus layout, bus activation and processing setup come before setActive, because VST3
        // wants them settled while the component is inactive.
        if (processor->setBusArrangements (&stereoIn, 1, &stereoOut, 1) != kResultTrue
            || component->activateBus (Vst::kAudio, Vst::kInput, 0, true) != kResultTrue
            || component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) != kResultTrue
            || processor->setupProcessing (setup) != kResultOk
            || component->setActive (true) != kResultOk)
        {
            problem = "stereo 32-bit processing at 48 kHz refused";
            return;
        }

        // Set once setActive has succeeded, so the destructor stops processing just for an effect
        // that was started.
        active = true;
        processor->setProcessing (true);
    }

    // Undoes the start-up in reverse: processing stops, the two connections are cut, the
    // controller is terminated, then the component. Each pointer is tested first, because the
    // constructor may have returned at any stage.
    ~Vst3Effect()
    {
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        if (componentConnection != nullptr)
            componentConnection->release();

        if (controllerConnection != nullptr)
            controllerConnection->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (processor != nullptr)
            processor->release();

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    // Empty means the effect is ready. Check it before process(), which uses processor without
    // testing it.
    const std::string& error() const { return problem; }

    // The ID the controller gives the parameter with this title; none if it has no such parameter.
    bool findParameter (const std::string& title, Vst::ParamID& id) const
    {
        // When the title is unknown, id keeps its earlier value, so the caller has to look at the
        // result.
        const auto found = parameterIds.find (title);

        if (found == parameterIds.end())
            return false;

        id = found->second;
        return true;
    }

    // Processes one block, with the host's parameter changes for it; false if the plug-in refused.
    bool process (float* const* inputs, float* const* outputs, int frames, ParameterChanges& changes)
    {
        // The structs' constructors clear the fields not set here, so the plug-in sees no silence
        // flags, events, output parameter queues or process context.
        Vst::AudioBusBuffers in, out;
        in.numChannels = out.numChannels = 2;
        in.channelBuffers32 = const_cast<float**> (inputs);
        out.channelBuffers32 = const_cast<float**> (outputs);

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = &changes;
        return processor->process (data) == kResultOk;
    }

private:
    std::string problem;
    // Each of these five holds one reference, given back in the destructor, even where several of
    // them point into the same object.
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    std::map<std::string, Vst::ParamID> parameterIds;
    bool active = false;
};

// The module is loaded once for the suite, but each render makes its own effect. Compressor state
// therefore starts fresh each time, and two renders can differ only through the points they were
// given.
class Vst3Automation : public ::testing::TestWithParam<automation::InBlockCase>
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Vst3Module> (PALVERO_VST3_BUNDLE); }
    static void TearDownTestSuite() { module.reset(); }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so render() can dereference
    // the factory.
    void SetUp() override { ASSERT_NE (module->factory, nullptr) << "module '" << module->path << "': " << module->error; }

    // The test signal through a new effect: the settings under test as points at offset 0 of the
    // first block, then `points` for `parameter` in the automated block.
    static Stereo render (const char* parameter, const std::vector<Point>& points)
    {
        // Declared before the effect so that it is destroyed after it: the effect's destructor
        // still calls terminate() on objects that were given this host.
        HostApplication host;
        Vst3Effect effect (*module->factory, host);
        EXPECT_EQ (effect.error(), "");

        Vst::ParamID settingIds[HostCheckInput::parameterNames.size()] {}, automatedId {};

        for (size_t i = 0; i < HostCheckInput::parameterNames.size(); ++i)
            EXPECT_TRUE (effect.findParameter (HostCheckInput::parameterNames[i], settingIds[i])) << HostCheckInput::parameterNames[i];

        EXPECT_TRUE (effect.findParameter (parameter, automatedId)) << parameter;

        if (! effect.error().empty())
            return {};

        const auto input = automation::testInput();
        Stereo output { std::vector<float> ((size_t) automation::numFrames), std::vector<float> ((size_t) automation::numFrames) };

        for (int block = 0; block < automation::numBlocks; ++block)
        {
            const auto start = (size_t) (block * automation::blockFrames);
            // Made anew for each block, so a point is delivered once. Blocks without automation
            // still get a change list, an empty one.
            ParameterChanges changes;

            // The settings reach the processor through queues alone; the edit controller is not
            // told of them.
            if (block == 0)
                for (size_t i = 0; i < HostCheckInput::parameterNames.size(); ++i)
                    changes.add (settingIds[i], { { 0, HostCheckInput::settingsUnderTest[i] } });

            // An empty list is how the tests ask for the unchanged render: no queue is handed in
            // at all, not one without points.
            if (block == automation::automatedBlock && ! points.empty())
                changes.add (automatedId, points);

            // Input and output are separate buffers, so the plug-in does not process in place
            // here. The const_cast below just fits the interface's pointer types.
            const float* ins[] = { input[0].data() + start, input[1].data() + start };
            float* outs[] = { output[0].data() + start, output[1].data() + start };
            EXPECT_TRUE (effect.process (const_cast<float* const*> (ins), outs, automation::blockFrames, changes)) << "block " << block;
        }

        return output;
    }

    // Reset in TearDownTestSuite, so ModuleExit runs when the suite ends and not during the
    // destruction of statics at program exit.
    static std::unique_ptr<Vst3Module> module;
};

std::unique_ptr<Vst3Module> Vst3Automation::module;
} // namespace

TEST_P (Vst3Automation, APointAnywhereInTheBlockLandsAtItsFirstFrameWithTheQueuesLastValue)
{
    const auto& points = GetParam().points;
    // The points are in time order, so the last one is also the latest; the list must not be
    // empty.
    const float lastValue = points.back().value;

    // The four renders must stand in the order of the fields of Renders: Amount unchanged and
    // automated, then Out unchanged and automated.
    const auto measured = automation::measure ({ render (automation::amountName, {}), render (automation::amountName, points),
                                                 render (automation::outName, {}), render (automation::outName, points) });
    // The row goes in before the checks, so the table shows what was measured even when a check
    // fails.
    automation::addTableRow ("VST3", automation::describe (points), measured);

    EXPECT_TRUE (measured.unchangedBeforeBlock);
    // A result of -1 would mean that the automation changed no frame of the block.
    EXPECT_EQ (measured.amountFirstChangedFrame, 0) << "the Amount point(s) first changed this frame of the block";

    // For points of 0.350 at frame 100 and 0.800 at frame 400, this expects the single stretch
    // 0.800 from frame 0: neither the old value before frame 100 nor 0.350 may appear.
    const std::vector<automation::OutStretch> lastValueThroughout { { 0, lastValue } };
    EXPECT_EQ (measured.outInBlock, lastValueThroughout) << automation::describe (measured.outInBlock);
    EXPECT_EQ (measured.outInNextBlock, lastValueThroughout) << automation::describe (measured.outInNextBlock);

    // Not only Out: every frame from the block on is what a queue holding the last value alone,
    // at offset 0, gives.
    EXPECT_TRUE (render (automation::amountName, points) == render (automation::amountName, { { 0, lastValue } }))
        << "the Amount automation made other output than its last value from the block's first frame";
}

// The case's name becomes part of the test's name, so the names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Queues, Vst3Automation, ::testing::ValuesIn (automation::inBlockCases()),
                          [] (const ::testing::TestParamInfo<automation::InBlockCase>& info) { return info.param.name; });
