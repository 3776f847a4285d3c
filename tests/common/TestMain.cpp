#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX
 #include <dlfcn.h>
 #include <cstdio>
 #include <X11/Xlib.h>
#endif

#if JUCE_LINUX
namespace
{
// The framework leaves X error handling to whoever owns the process when it is not a standalone
// application, and Xlib's default handler exits. Hosts install a handler that reports and carries
// on, because a request can name a window the server has already destroyed while events are still
// in flight (a dialog replaced by the next one, say). The test run owns the process, so it does the
// same. Xlib is opened by name so executables without a display dependency need no link to it.
int reportXErrorAndCarryOn (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d on request %d for resource 0x%lx ignored, as a host would\n",
                  (int) event->error_code, (int) event->request_code, event->resourceid);
    return 0;
}

void installHostLikeXErrorHandler()
{
    if (auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
    {
        using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

        if (auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
            setErrorHandler (reportXErrorAndCarryOn);
    }
}
} // namespace
#endif

// One framework initialisation for the whole test run: message manager, image cache and fonts
// are created once, as they are in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
   #if JUCE_LINUX
    installHostLikeXErrorHandler();
   #endif
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
