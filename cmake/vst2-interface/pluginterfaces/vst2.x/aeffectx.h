// The VST 2 plug-in interface, extended part: the host's opcodes, events, time information, pin
// and speaker descriptions, categories and the remaining constants. Written for this project from
// the interface's published numeric values, like aeffect.h; included after it, inside the same
// namespace, so it includes nothing itself.
#pragma once

#include "aeffect.h"

// Opcodes a plug-in sends through the host's callback, continuing the core ones. 5 is unused.
enum AudioMasterOpcodesX
{
    // The values run from 6 to 46 without a gap and are written out one by one, so adding a name
    // cannot shift the others; they are numbers exchanged with separately built binaries and must
    // stay put.
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46
};

// Lengths of the longer text buffers, without their terminating zero.
enum Vst2StringConstants
{
    // These lengths also size arrays in the records below, such as name and keyName, so changing
    // one alters a record's layout and trips a size check at the end.
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8
};

// --- Events --------------------------------------------------------------------------------------

enum VstEventTypes
{
    kVstMidiType = 1,
    kVstSysExType = 6
};

// The common view of an event: a receiver reads type first and then casts to the matching record.
// The typed events begin with the same four fields in the same order, which is what makes that
// cast work.
struct VstEvent
{
    VstInt32 type;
    // For a 32-byte event this is 32 - 8 = 24.
    VstInt32 byteSize; // of the whole event, less the first two fields
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

// A host allocates room for as many event pointers as it sends; two are declared.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    // Indexes run up to numEvents - 1, beyond the declared two. In a 64-bit build the record is 32
    // bytes, so ten events need 32 + 8 * 8 = 96 bytes.
    VstEvent* events[2];
};

// Six integers and eight single bytes make 32 bytes, the size of VstEvent, so everything from
// noteLength on overlays its data array.
struct VstMidiEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // Sits at offset 24, which is data[8] when the event is seen as a VstEvent.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Pointer-sized fields make this 48 bytes in a 64-bit build, larger than VstEvent, so copying one
// through a VstEvent value would cut off sysexDump and resvd2.
struct VstMidiSysexEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    // The message bytes lie outside the record and dumpBytes gives their count; copying the record
    // copies only this pointer, not the bytes.
    char* sysexDump;
    VstIntPtr resvd2;
};

// --- Time and transport --------------------------------------------------------------------------

enum VstTimeInfoFlags
{
    kVstTransportChanged     = 1,
    kVstTransportPlaying     = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording   = 1 << 3,
    kVstAutomationWriting    = 1 << 6,
    kVstAutomationReading    = 1 << 7,
    // From here on the bits say which fields of VstTimeInfo hold usable values, so test the bit
    // before reading the field. A playing transport with a known tempo gives 2 + 1024 = 1026.
    // samplePos and sampleRate have no such bit.
    kVstNanosValid           = 1 << 8,
    kVstPpqPosValid          = 1 << 9,
    kVstTempoValid           = 1 << 10,
    kVstBarsValid            = 1 << 11,
    kVstCyclePosValid        = 1 << 12,
    kVstTimeSigValid         = 1 << 13,
    kVstSmpteValid           = 1 << 14,
    kVstClockValid           = 1 << 15
};

// The numbering jumps from 7 to 10, so these values cannot index a packed table directly.
enum VstSmpteFrameRate
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

// Eight doubles come first and six 32-bit integers after them, 64 + 24 = 88 bytes with no padding;
// moving an integer between the doubles would break that.
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

// --- Host states ---------------------------------------------------------------------------------

enum VstProcessLevels
{
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4
};

// Plain numbers, not bits: read and write together is 4, while 2 | 3 would give 3, which means
// write alone.
enum VstAutomationStates
{
    kVstAutomationUnsupported = 0,
    kVstAutomationOff = 1,
    kVstAutomationRead = 2,
    kVstAutomationWrite = 3,
    kVstAutomationReadWrite = 4
};

enum VstProcessPrecision
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

// --- Plug-in description -------------------------------------------------------------------------

enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
    // One past the last category, usable as a bound but not as a category itself.
    kPlugCategMaxCount = 12
};

// The editor's rectangle, in pixels.
struct ERect
{
    // The fields are edges, not a position and a size: width is right - left and height is bottom
    // - top.
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

// --- Pins and speakers ---------------------------------------------------------------------------

enum VstPinPropertiesFlags
{
    // Bits that combine: an active stereo pin has flags 1 + 2 = 3.
    kVstPinIsActive = 1,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

// Mono is 0, so a zeroed speaker record reads as a mono speaker and not as an undefined one.
enum VstSpeakerType
{
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9,
    // A second name for 9; a switch cannot list both names as cases.
    kSpeakerCs = kSpeakerS,
    kSpeakerSl = 10,
    kSpeakerSr = 11,
    kSpeakerTm = 12,
    kSpeakerTfl = 13,
    kSpeakerTfc = 14,
    kSpeakerTfr = 15,
    kSpeakerTrl = 16,
    kSpeakerTrc = 17,
    kSpeakerTrr = 18,
    kSpeakerLfe2 = 19
};

struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    VstInt32 type;
    char future[28];
};

// The two special kinds are negative, so the value must stay in a signed integer; 0 already means
// mono, not empty.
enum VstSpeakerArrangementType
{
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27,
    kSpeakerArr102 = 28
};

// Eight speakers are held in the record; a host with more channels allocates the record larger
// and carries on the array past its end.
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    // Twelve channels need 8 + 12 * 112 = 1352 bytes, that is sizeof (VstSpeakerArrangement) = 904
    // plus four more speakers of 112.
    VstSpeakerProperties speakers[8];
};

// --- MIDI key names ------------------------------------------------------------------------------

struct MidiKeyName
{
    VstInt32 thisProgramIndex;
    VstInt32 thisKeyNumber;
    char keyName[kVstMaxNameLen];
    VstInt32 reserved;
    VstInt32 flags;
};

// The records checked here hold no pointers, so one size fits 32-bit and 64-bit builds. VstEvents
// and VstMidiSysexEvent do hold pointers, and their sizes differ between the two.
static_assert (sizeof (VstPinProperties) == 128, "the pin-properties record is 128 bytes");
static_assert (sizeof (VstSpeakerProperties) == 112, "a speaker record is 112 bytes");
static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * 112, "a speaker arrangement holds eight speakers");
static_assert (sizeof (VstTimeInfo) == 88, "the time-information record is 88 bytes");
static_assert (sizeof (VstMidiEvent) == 32, "a MIDI event is 32 bytes");
static_assert (sizeof (ERect) == 8, "the editor rectangle is four 16-bit values");
static_assert (sizeof (MidiKeyName) == 80, "a MIDI key name record is 80 bytes");
