#pragma once
// fst declares the pin-properties record only up to its short label; the record hosts pass
// (and the framework's plug-in side writes into) carries a 48-byte reserve after it, 128 bytes
// in all. The framework's client writes the short label with its terminating zero, up to nine
// bytes into the eight-byte field, which needs that reserve, so hosts built here declare the
// whole record. The offsets of the named fields are fst's.
#define VstPinProperties PalveroFstPinPropertiesWithoutReserve
#include <pluginterfaces/fst/aeffect.h>
#undef VstPinProperties

typedef struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char reserved[48];
} VstPinProperties;

static_assert (sizeof (VstPinProperties) == 128, "the VST 2 pin-properties record is 128 bytes");
static_assert (sizeof (VstPinProperties) >= sizeof (PalveroFstPinPropertiesWithoutReserve)
                   && offsetof (VstPinProperties, shortLabel) == offsetof (PalveroFstPinPropertiesWithoutReserve, shortLabel),
               "fields keep fst's offsets");
