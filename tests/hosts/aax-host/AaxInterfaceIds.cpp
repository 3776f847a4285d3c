// The one place the SDK's interface and component identifiers are defined (the SDK's headers only
// declare them elsewhere): INITACFIDS turns each DEFINE_ACFUID into a definition.
#define INITACFIDS
#include "AaxSdk.h"
