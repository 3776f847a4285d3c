#pragma once

// The VST 2 interface for the framework's VST 2 *host* (the host check), not for the plug-in.
// That host sizes its speaker-arrangement buffers as sizeof (VstSpeakerArrangement) plus room for
// the speakers beyond eight, i.e. it counts on eight speakers held inside the struct. fst declares
// the speakers as an open-ended array (a struct of 8 bytes), so the host would write past every
// such buffer. Here the same layout is declared with the eight speakers spelled out.
#define VstSpeakerArrangement VstSpeakerArrangementOpenEnded
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement

typedef struct
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
