#pragma once

// The host's side of the AAX SDK 2.9 interfaces, from the SDK that JUCE 8 bundles (included from the
// framework's checkout, see windows/AaxHostTests.cmake). Only interface headers: the plug-in side's
// library (AAX_C* classes, AAX_V* wrappers) is the plug-in's business, not a host's. Every
// interface is a C++ class with virtual functions; this host is built with the Microsoft ABI, as
// the plug-in and Pro Tools are, so the vtables match.

#if ! defined (_WIN32)
 #error "The AAX host is a Windows program (the plug-in is a Windows DLL with the Microsoft C++ ABI)"
#endif

#include <acfbasetypes.h>
#include <acfunknown.h>
#include <acfresult.h>
#include <acfextras.h>
#include <acfbaseapi.h>
#include <ACFPtr.h>

#include <AAX.h>
#include <AAX_Callbacks.h>
#include <AAX_Enums.h>
#include <AAX_Errors.h>
#include <AAX_GUITypes.h>
#include <AAX_Properties.h>
#include <AAX_UIDs.h>
#include <AAX_IString.h>
#include <AAX_IACFCollection.h>
#include <AAX_IACFEffectDescriptor.h>
#include <AAX_IACFComponentDescriptor.h>
#include <AAX_IACFPropertyMap.h>
#include <AAX_IACFController.h>
#include <AAX_IACFAutomationDelegate.h>
#include <AAX_IACFEffectParameters.h>
#include <AAX_IACFEffectGUI.h>
#include <AAX_IACFViewContainer.h>
#include <AAX_IACFHostServices.h>
