// The VST 2 plug-in interface, core part: the effect record, its callbacks, the effect flags and the
// dispatcher opcodes a host sends to a plug-in. Written for this project from the interface's
// published numeric values; every number here is one that hosts and plug-ins already exchange.
//
// The framework includes this file inside a namespace of its own (namespace Vst2 { ... }), so it
// must not include anything itself and declares only types, constants and one macro.
#pragma once

#if defined(_WIN32)
 #define VSTCALLBACK __cdecl
#else
 #define VSTCALLBACK
#endif

// Four characters read as one big-endian 32-bit number, as the interface writes its codes.
#define CCONST(a, b, c, d) \
    ((((int) (unsigned char) (a)) << 24) | (((int) (unsigned char) (b)) << 16) | (((int) (unsigned char) (c)) << 8) | ((int) (unsigned char) (d)))

typedef short VstInt16;
typedef int VstInt32;
typedef long long VstInt64;

// A pointer-sized integer: the dispatcher's value and return type.
#if defined(_WIN64)
typedef long long VstIntPtr;
#elif defined(__INTPTR_TYPE__)
typedef __INTPTR_TYPE__ VstIntPtr;
#else
typedef long VstIntPtr;
#endif

static_assert (sizeof (VstIntPtr) == sizeof (void*), "VstIntPtr is pointer-sized");
static_assert (sizeof (VstInt32) == 4 && sizeof (VstInt16) == 2 && sizeof (VstInt64) == 8, "fixed-width interface integers");

// The interface version a 2.4 host or plug-in reports.
#define kVstVersion 2400

// Every effect record starts with this magic number.
enum { kEffectMagic = CCONST ('V', 's', 't', 'P') };

struct AEffect;

typedef VstIntPtr (VSTCALLBACK* audioMasterCallback) (AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (VSTCALLBACK* AEffectDispatcherProc) (AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
typedef void (VSTCALLBACK* AEffectProcessProc) (AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectProcessDoubleProc) (AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectSetParameterProc) (AEffect* effect, VstInt32 index, float parameter);
typedef float (VSTCALLBACK* AEffectGetParameterProc) (AEffect* effect, VstInt32 index);

// The record a plug-in hands its host from its entry point.
struct AEffect
{
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating processing, long deprecated
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;

    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;

    VstIntPtr resvd1;
    VstIntPtr resvd2;

    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;

    void* object;
    void* user;

    VstInt32 uniqueID;
    VstInt32 version;

    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;

    char future[56];
};

// Effect record flags.
enum
{
    effFlagsHasEditor          = 1 << 0,
    effFlagsCanReplacing       = 1 << 4,
    effFlagsProgramChunks      = 1 << 5,
    effFlagsIsSynth            = 1 << 8,
    effFlagsNoSoundInStop      = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

// Opcodes a host sends through the plug-in's dispatcher; the extended ones follow on from the core
// ones. Only numbers that independent descriptions of the interface agree on are listed.
enum AEffectOpcodes
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24
};

enum AEffectXOpcodes
{
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28,
    effGetProgramNameIndexed = 29,
    effConnectInput = 31,
    effConnectOutput = 32,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetParameterProperties = 56,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

// Opcodes a plug-in sends through the host's callback (core part; the rest in aeffectx.h).
enum AudioMasterOpcodes
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4
};

// Lengths of the text buffers the dispatcher fills, without their terminating zero.
enum VstStringConstants
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64
};

#if defined(__LP64__) || defined(_WIN64)
static_assert (sizeof (AEffect) == 192, "the 64-bit effect record is 192 bytes");
#endif
