/*
 * Sets out the binary contract between the test host and a VST 2 plug-in: function pointer types,
 * the effect record, opcode and flag numbers, and the records that travel through a dispatcher
 * call's ptr argument. A module's entry point takes a HostCallback and returns an Effect. After
 * that the host reaches the plug-in through the function pointers in that record, passing the
 * record itself as the first argument. The static_asserts stop the build if the compiler lays a
 * checked record out differently.
 */
#pragma once

// The VST 2 interface as the test host sees it: record layouts and numbers written out here, apart
// from the interface description the plug-in is built against, so that a wrong number on the
// plug-in's side shows up as a host on the real interface would see it. Nothing here is shared with
// the plug-in's build; every number is the one hosts send.

#include <cstddef>
#include <cstdint>

namespace vst2host
{
using IntPtr = std::intptr_t;

// Declared ahead of its definition because the function types below take an Effect pointer, while
// the record itself holds pointers of those types.
struct Effect;

using HostCallback = IntPtr (*) (Effect*, std::int32_t opcode, std::int32_t index, IntPtr value, void* ptr, float opt);
using Dispatcher = IntPtr (*) (Effect*, std::int32_t opcode, std::int32_t index, IntPtr value, void* ptr, float opt);
using ProcessFloat = void (*) (Effect*, float** inputs, float** outputs, std::int32_t frames);
using ProcessDouble = void (*) (Effect*, double** inputs, double** outputs, std::int32_t frames);
using SetParameter = void (*) (Effect*, std::int32_t index, float value);
using GetParameter = float (*) (Effect*, std::int32_t index);
using EntryPoint = Effect* (*) (HostCallback);

// Order and width of the fields are the interface, so nothing may be inserted, moved or resized.
// With 8-byte pointers the compiler pads 4 bytes after magic, which puts dispatcher at offset 8.
struct Effect
{
    std::int32_t magic;
    Dispatcher dispatcher;
    ProcessFloat accumulatingProcess;
    SetParameter setParameter;
    GetParameter getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    // Pointer-sized, so in a 64-bit build 4 bytes of padding follow flags at 56 and this field
    // starts at 64.
    IntPtr reserved1;
    IntPtr reserved2;
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    void* plugInObject;
    void* hostObject;
    std::int32_t uniqueId;
    std::int32_t version;
    ProcessFloat processReplacing;
    ProcessDouble processDoubleReplacing;
    char reservedForFuture[56];
};

// The first condition makes the check pass untested where pointers are not 8 bytes. Otherwise the
// last function pointer at 128 plus its 8 bytes plus the 56 reserved ones gives 192.
static_assert (sizeof (void*) != 8 || (offsetof (Effect, flags) == 56 && offsetof (Effect, uniqueId) == 112
                                       && offsetof (Effect, processDoubleReplacing) == 128 && sizeof (Effect) == 192),
               "64-bit effect record layout");

constexpr std::int32_t effectMagic = 0x56737450; // 'VstP'
constexpr std::int32_t interfaceVersion = 2400;

// Dispatcher opcodes, host to plug-in.
namespace op
{
constexpr std::int32_t open = 0;
constexpr std::int32_t close = 1;
constexpr std::int32_t getProgram = 3;
constexpr std::int32_t getProgramName = 5;
constexpr std::int32_t getParamName = 8;
constexpr std::int32_t setSampleRate = 10;
constexpr std::int32_t setBlockSize = 11;
constexpr std::int32_t mainsChanged = 12;
constexpr std::int32_t getChunk = 23;
constexpr std::int32_t setChunk = 24;
constexpr std::int32_t getInputProperties = 33;
constexpr std::int32_t getOutputProperties = 34;
constexpr std::int32_t getPlugCategory = 35;
constexpr std::int32_t setSpeakerArrangement = 42;
constexpr std::int32_t setBypass = 44;
constexpr std::int32_t getEffectName = 45;
constexpr std::int32_t getVendorString = 47;
constexpr std::int32_t getProductString = 48;
constexpr std::int32_t getVendorVersion = 49;
constexpr std::int32_t canDo = 51;
constexpr std::int32_t getTailSize = 52;
constexpr std::int32_t getSpeakerArrangement = 69;
constexpr std::int32_t setProcessPrecision = 77;
constexpr std::int32_t getNumMidiInputChannels = 78;
constexpr std::int32_t getNumMidiOutputChannels = 79;
} // namespace op

// Host callback opcodes, plug-in to host.
namespace hostOp
{
// Numbered separately from op: 1 means version in this direction and close in the other.
constexpr std::int32_t version = 1;
} // namespace hostOp

namespace flag
{
// Single bits combined in Effect::flags, so test them with a mask: 0x1010 has both canReplacing
// and canDoubleReplacing set.
constexpr std::int32_t hasEditor = 0x1;
constexpr std::int32_t canReplacing = 0x10;
constexpr std::int32_t programChunks = 0x20;
constexpr std::int32_t noSoundInStop = 0x200;
constexpr std::int32_t canDoubleReplacing = 0x1000;
} // namespace flag

namespace pin
{
constexpr std::int32_t isActive = 1;
constexpr std::int32_t isStereo = 2;
constexpr std::int32_t useSpeaker = 4;
} // namespace pin

constexpr std::int32_t categoryEffect = 1;
// Typed IntPtr because the precision travels in the dispatcher's value argument.
constexpr IntPtr precision32 = 0;
constexpr IntPtr precision64 = 1;

struct PinProperties
{
    char label[64];
    std::int32_t flags;
    std::int32_t arrangementType;
    char shortLabel[8];
    char reserved[48];
};

static_assert (sizeof (PinProperties) == 128, "pin-properties record");

struct SpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    std::int32_t type;
    char reservedForFuture[28];
};

static_assert (sizeof (SpeakerProperties) == 112, "speaker record");

// The speaker array has a fixed length of eight whatever numChannels says, so the record takes 8 +
// 8 * 112 = 904 bytes.
struct SpeakerArrangement
{
    std::int32_t type;
    std::int32_t numChannels;
    SpeakerProperties speakers[8];
};

namespace arrangement
{
// These go in SpeakerArrangement::type, the speaker numbers below in SpeakerProperties::type. The
// lists overlap: 1 is stereo here and left there.
constexpr std::int32_t mono = 0;
constexpr std::int32_t stereo = 1;
constexpr std::int32_t fivePointOne = 15;
} // namespace arrangement

namespace speaker
{
constexpr std::int32_t mono = 0;
constexpr std::int32_t left = 1;
constexpr std::int32_t right = 2;
constexpr std::int32_t centre = 3;
constexpr std::int32_t lfe = 4;
constexpr std::int32_t leftSurround = 5;
constexpr std::int32_t rightSurround = 6;
} // namespace speaker
} // namespace vst2host
