#pragma once

// The VST 2 interface for the framework's VST 2 *hosts* (the host check and the stress tests), not
// for the plug-in. fst declares two records shorter than the hosts that call plug-ins allocate
// them, and the framework's host and client both count on the full size:
// - The host sizes its speaker-arrangement buffers as sizeof (VstSpeakerArrangement) plus room for
//   the speakers beyond eight, i.e. it counts on eight speakers held inside the struct. fst
//   declares the speakers as an open-ended array (a struct of 8 bytes), so the host would write
//   past every such buffer.
// - The pin-properties record carries a 48-byte reserve after its short label, 128 bytes in all.
//   The framework's plug-in side writes the short label with its terminating zero, up to nine
//   bytes into the eight-byte field ("Output L"), which lands in that reserve; with fst's record
//   it lands one byte past the host's.
// Here both are declared at full size, the named fields at fst's offsets.
#define VstSpeakerArrangement VstSpeakerArrangementOpenEnded
#define VstPinProperties VstPinPropertiesWithoutReserve
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

typedef struct
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

typedef struct
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char reserved[48];
} VstPinProperties;

static_assert (sizeof (VstPinProperties) == 128, "the VST 2 pin-properties record is 128 bytes");
static_assert (offsetof (VstPinProperties, shortLabel) == offsetof (VstPinPropertiesWithoutReserve, shortLabel),
               "the named fields keep fst's offsets");
