#pragma once

// The About box and the update prompt that the logo and the notification button open, on a panel
// in a window on the framework's message loop, which runs on a thread of its own as a host's
// user-interface thread does; the tests click with the mouse and wait for the loop. Needs an X
// display (run under xvfb-run).

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/PalveroAudioProcessor.h"
#include "editor/DefaultBrowser.h"
#include "editor/DisplayLanguage.h"
#include "tests/editor/DialogEditor.h"
#include "tests/common/HostMessageThread.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AboutAndUpdateDialogs : public ::testing::Test
{
protected:
    // Everything the two dialogs say in one language.
    struct DialogTexts
    {
        juce::String aboutTitle, aboutText, updateTitle, updateMessage, openPageButton, laterButton;
    };

    static const DialogTexts english, japanese;
    static const juce::String makersHomePage;

    // What a dialog shows, as a user reads it.
    struct DialogView
    {
        juce::String title, message;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        std::vector<std::pair<juce::String, int>> buttons;   // left to right: text and result
        bool modal = false;
        bool visible = false;
    };

    using Buttons = std::vector<std::pair<juce::String, int>>;

    static DialogView viewOf (juce::AlertWindow& window);
    static juce::TextButton* buttonOf (juce::AlertWindow& window, const juce::String& text);

    // A press and release of the left mouse button over the middle of target, handed to the window
    // system's event path of target's window, so hit-testing and modal blocking apply.
    static void click (juce::Component& target);

    static int alertWindowsOnScreen();
    static int modalComponents();

    void SetUp() override
    {
        // The instance's own update query (which asks nobody in tests) writes the flag once when
        // it ends; after that the tests set it as the update check would.
        if (processor.updateThread.joinable())
            processor.updateThread.join();

        onMessageThread ([this]
        {
            ASSERT_NE (nullptr, juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                << "these tests open windows: run them with an X display (xvfb-run)";

            DefaultBrowser::setOverride ([this] (const juce::URL& page) { pagesOpened.add (page.toString (true)); });
        });
    }

    void TearDown() override
    {
        onMessageThread ([this]
        {
            editor.reset();
            DefaultBrowser::clearOverride();
            DisplayLanguage::clearOverride();
            juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ({});
        });

        // The modal manager learns asynchronously that the dialogs have gone.
        flushMessages();
    }

    // Opens the panel as a host would, with the given display language.
    void openPanel (const juce::String& language)
    {
        onMessageThread ([this, language]
        {
            DisplayLanguage::setOverride (language);
            editor = std::make_unique<DialogEditor> (processor);
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (0);
            editor->setVisible (true);
            editor->timerCallback();
        });
    }

    void setLanguage (const juce::String& language)
    {
        onMessageThread ([language] { DisplayLanguage::setOverride (language); });
    }

    // Clicks on the panel or in a dialog, then waits until the message loop has delivered what
    // the click set off (a dialog's end reaches its callback asynchronously).
    void clickAndWait (std::function<juce::Component&()> target)
    {
        onMessageThread ([&target] { click (target()); });
        flushMessages();
    }

    void clickLogo() { clickAndWait ([this]() -> juce::Component& { return editor->logoButton; }); }

    void clickInDialog (std::unique_ptr<juce::AlertWindow> DialogEditor::*window, const juce::String& buttonText)
    {
        clickAndWait ([this, window, buttonText]() -> juce::Component&
        {
            auto& dialog = editor.get()->*window;

            if (dialog != nullptr)
                if (auto* button = buttonOf (*dialog, buttonText))
                    return *button;

            ADD_FAILURE() << "no dialog with a button \"" << buttonText << "\"";
            return *editor;
        });
    }

    DialogView about()
    {
        return onMessageThread ([this]
        {
            EXPECT_NE (nullptr, editor->aboutWindow);
            return editor->aboutWindow != nullptr ? viewOf (*editor->aboutWindow) : DialogView {};
        });
    }

    DialogView prompt()
    {
        return onMessageThread ([this]
        {
            EXPECT_NE (nullptr, editor->updateWindow);
            return editor->updateWindow != nullptr ? viewOf (*editor->updateWindow) : DialogView {};
        });
    }

    bool hasAboutBox() { return onMessageThread ([this] { return editor->aboutWindow != nullptr; }); }
    bool hasPrompt() { return onMessageThread ([this] { return editor->updateWindow != nullptr; }); }
    juce::StringArray pages() { return onMessageThread ([this] { return pagesOpened; }); }

    PalveroAudioProcessor processor;
    std::unique_ptr<DialogEditor> editor;
    juce::StringArray pagesOpened;   // written and read on the message thread
};
