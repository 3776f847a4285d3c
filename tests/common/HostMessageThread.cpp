/*
 * Runs a message loop on a second thread from SetUp to TearDown and hands callables to it,
 * blocking the caller until they have run.
 */
#include "tests/common/HostMessageThread.h"

namespace
{
[[maybe_unused]] const auto* const installed = ::testing::AddGlobalTestEnvironment (new HostMessageThread);
} // namespace

void HostMessageThread::SetUp()
{
    juce::WaitableEvent running;

    loop = std::thread ([&running]
    {
        auto* messageManager = juce::MessageManager::getInstance();
        messageManager->setCurrentThreadAsMessageThread();
        running.signal();
        messageManager->runDispatchLoop();
    });

    // Holds SetUp back until the loop's thread is the message thread, and keeps running alive for
    // the lambda that refers to it.
    running.wait();
}

void HostMessageThread::TearDown()
{
    auto* messageManager = juce::MessageManager::getInstance();
    messageManager->stopDispatchLoop();
    loop.join();

    // The framework is shut down from the main thread when the test run ends.
    messageManager->setCurrentThreadAsMessageThread();
}

void HostMessageThread::run (const std::function<void()>& fn)
{
    // Passing the address of fn works because this call blocks until the function has returned.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* function) -> void*
        {
            (*static_cast<const std::function<void()>*> (function))();
            return nullptr;
        },
        const_cast<std::function<void()>*> (&fn));
}
