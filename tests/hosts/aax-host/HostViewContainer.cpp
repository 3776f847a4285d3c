/*
 * Opens a real top-level Win32 window and offers it to a plug-in's GUI through the AAX view
 * container interfaces. The GUI takes the window handle from GetPtr and asks for room through
 * SetViewSize, which resizes the window around it. Size requests and parameter mouse events leave
 * their mark in plain members without a lock, which a test reads back through the accessors.
 */
#include "HostViewContainer.h"

namespace aaxhost
{
namespace
{
const char* const windowClassName = "PalveroAaxHostView";

void registerWindowClass()
{
    // The static local registers the class once per process, however many containers are made;
    // registering the same name a second time would fail.
    static const bool registered = []
    {
        WNDCLASSEXA windowClass {};
        windowClass.cbSize = sizeof (windowClass);
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA (nullptr);
        windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
        windowClass.hbrBackground = (HBRUSH) GetStockObject (GRAY_BRUSH);
        windowClass.lpszClassName = windowClassName;
        return RegisterClassExA (&windowClass) != 0;
    }();

    (void) registered;
}
} // namespace

HostViewContainer::HostViewContainer()
{
    // The class must be registered before CreateWindowExA names it, or no window is made.
    registerWindowClass();
    hostWindow = CreateWindowExA (0, windowClassName, "Palvero (AAX test host)", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                  40, 40, 900, 700, nullptr, nullptr, GetModuleHandleA (nullptr), nullptr);
}

HostViewContainer::~HostViewContainer()
{
    // DestroyWindow works only on the thread that created the window, so the container has to be
    // destroyed there. Child windows still inside go down with it.
    if (hostWindow != nullptr)
        DestroyWindow (hostWindow);
}

ACFRESULT ACFMETHODCALLTYPE HostViewContainer::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    if (iid == IID_IACFUnknown || iid == IID_IAAXViewContainerV1 || iid == IID_IAAXViewContainerV2 || iid == IID_IAAXViewContainerV3)
        return handOut (static_cast<AAX_IACFViewContainer_V3*> (this), out);

    return ACF_E_NOINTERFACE;
}

int32_t HostViewContainer::GetType()
{
    return AAX_eViewContainer_Type_HWND;
}

void* HostViewContainer::GetPtr()
{
    return hostWindow;
}

AAX_Result HostViewContainer::GetModifiers (uint32_t* outModifiers)
{
    if (outModifiers == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outModifiers = 0;
    return AAX_SUCCESS;
}

AAX_Result HostViewContainer::SetViewSize (AAX_Point& size)
{
    // Recorded before the resize, so a test sees what was asked for even if Windows settles on
    // another size.
    lastRequestedSize = size;
    ++sizeRequests;

    // The host's window grows or shrinks around the GUI: client area as asked.
    RECT frame { 0, 0, (LONG) size.horz, (LONG) size.vert };
    // The call pushes the edges outwards from the client area, so left and top turn negative. With
    // 8-pixel side borders, a width of 800 gives left -8 and right 808, hence right - left = 816.
    AdjustWindowRectEx (&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos (hostWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return AAX_SUCCESS;
}

// A host that takes none of these (Pro Tools' modifier-click shortcuts to automation and defaults):
// each is counted and handed back unhandled, so the GUI deals with the click itself.
AAX_Result HostViewContainer::HandleParameterMouseDown (AAX_CParamID, uint32_t) { ++mouseEvents; return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostViewContainer::HandleParameterMouseDrag (AAX_CParamID, uint32_t) { ++mouseEvents; return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostViewContainer::HandleParameterMouseUp (AAX_CParamID, uint32_t) { ++mouseEvents; return AAX_ERROR_UNIMPLEMENTED; }
// A call for several parameters counts as one event, whatever the number of parameters.
AAX_Result HostViewContainer::HandleMultipleParametersMouseDown (const AAX_CParamID*, uint32_t, uint32_t) { ++mouseEvents; return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostViewContainer::HandleMultipleParametersMouseDrag (const AAX_CParamID*, uint32_t, uint32_t) { ++mouseEvents; return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostViewContainer::HandleMultipleParametersMouseUp (const AAX_CParamID*, uint32_t, uint32_t) { ++mouseEvents; return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostViewContainer::HandleParameterMouseEnter (AAX_CParamID, uint32_t) { ++mouseEvents; return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostViewContainer::HandleParameterMouseExit (AAX_CParamID, uint32_t) { ++mouseEvents; return AAX_ERROR_UNIMPLEMENTED; }
} // namespace aaxhost
