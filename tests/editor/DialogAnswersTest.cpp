// Where each answer in the About box and the update prompt leads, the windows the editor keeps,
// and what happens when the host closes the panel while one of them is open.

#include "tests/editor/AboutAndUpdateDialogs.h"

TEST_F (AboutAndUpdateDialogs, WithoutAnUpdateTheLogoOpensTheAboutBoxWhichHoldsThePanelUntilDismissed)
{
    openPanel ("en-US");
    ASSERT_FALSE (processor.updateAvailable.load());

    clickLogo();
    EXPECT_FALSE (hasPrompt());
    EXPECT_TRUE (about().modal);
    EXPECT_EQ (1, onMessageThread ([] { return alertWindowsOnScreen(); }));

    // While the box is open the power key takes no clicks.
    clickAndWait ([this]() -> juce::Component& { return editor->enableButton; });
    EXPECT_TRUE (processor.enableParam->get());

    clickInDialog (&DialogEditor::aboutWindow, "  OK  ");
    const auto dismissed = about();
    EXPECT_FALSE (dismissed.modal);
    EXPECT_FALSE (dismissed.visible);   // hidden, still held by the editor
    EXPECT_EQ (0, onMessageThread ([] { return modalComponents(); }));

    clickAndWait ([this]() -> juce::Component& { return editor->enableButton; });
    EXPECT_FALSE (processor.enableParam->get());
    EXPECT_TRUE (pages().isEmpty());
}

TEST_F (AboutAndUpdateDialogs, WithAnUpdateLogoAndNotificationOpenThePromptWhoseYesOpensTheMakersHomePage)
{
    openPanel ("en-US");
    processor.updateAvailable = true;
    onMessageThread ([this] { editor->timerCallback(); });
    ASSERT_TRUE (onMessageThread ([this] { return editor->notificationButton.isVisible(); }));

    const std::pair<const char*, std::function<juce::Component&()>> buttons[] = {
        { "logo", [this]() -> juce::Component& { return editor->logoButton; } },
        { "notification", [this]() -> juce::Component& { return editor->notificationButton; } },
    };

    for (const auto& [name, button] : buttons)
    {
        SCOPED_TRACE (name);
        const auto pagesBefore = pages().size();

        clickAndWait (button);
        const auto shown = prompt();
        EXPECT_EQ (english.updateTitle, shown.title);
        EXPECT_EQ (juce::MessageBoxIconType::WarningIcon, shown.icon);
        EXPECT_TRUE (shown.modal);

        clickInDialog (&DialogEditor::updateWindow, english.openPageButton);

        const auto opened = pages();
        ASSERT_EQ (pagesBefore + 1, opened.size());
        EXPECT_EQ (makersHomePage, opened[pagesBefore]);
        const auto answered = prompt();
        EXPECT_FALSE (answered.modal);
        EXPECT_FALSE (answered.visible);
        EXPECT_FALSE (hasAboutBox());
        EXPECT_EQ (0, onMessageThread ([] { return alertWindowsOnScreen() + modalComponents(); }));
    }

    // The root page of the maker's site, over HTTPS.
    const juce::URL page (pages()[0]);
    EXPECT_EQ (juce::String ("https"), page.getScheme());
    EXPECT_EQ (juce::String (PALVERO_COMPANY_DOMAIN), page.getDomain());
    EXPECT_EQ (juce::String(), page.getSubPath());
}

TEST_F (AboutAndUpdateDialogs, DecliningThePromptLeadsToTheAboutBoxAndTheNextClickAsksAgain)
{
    openPanel ("en-US");
    processor.updateAvailable = true;

    struct Way
    {
        const char* name;
        std::function<void()> decline;
    };

    const Way ways[] = {
        { "No, check later", [this] { clickInDialog (&DialogEditor::updateWindow, english.laterButton); } },
        { "escape key",
          [this]
          {
              onMessageThread ([this]
              {
                  auto* peer = editor->updateWindow->getPeer();
                  ASSERT_NE (nullptr, peer);
                  peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
              });
              flushMessages();
          } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);

        clickLogo();
        ASSERT_TRUE (prompt().modal);
        const auto promptShown = onMessageThread ([this]
        {
            return juce::Component::SafePointer<juce::AlertWindow> (editor->updateWindow.get());
        });

        way.decline();

        const auto declined = prompt();
        EXPECT_FALSE (declined.modal);
        EXPECT_FALSE (declined.visible);

        const auto shown = about();
        EXPECT_EQ (english.aboutTitle, shown.title);
        EXPECT_EQ (english.aboutText, shown.message);
        EXPECT_TRUE (shown.modal);
        EXPECT_TRUE (pages().isEmpty());

        clickInDialog (&DialogEditor::aboutWindow, "  OK  ");

        // Nothing remembers the answer: the next click asks again, in a new window.
        clickLogo();
        EXPECT_TRUE (prompt().modal);
        EXPECT_FALSE (about().modal);
        EXPECT_TRUE (onMessageThread ([&promptShown] { return promptShown == nullptr; }));

        clickInDialog (&DialogEditor::updateWindow, english.laterButton);
        clickInDialog (&DialogEditor::aboutWindow, "  OK  ");
    }
}

TEST_F (AboutAndUpdateDialogs, EachNewWindowReplacesTheOneOfItsKindAndLeavesTheOtherKind)
{
    openPanel ("en-US");

    using Window = juce::Component::SafePointer<juce::AlertWindow>;
    auto aboutNow = [this] { return onMessageThread ([this] { return Window (editor->aboutWindow.get()); }); };
    auto promptNow = [this] { return onMessageThread ([this] { return Window (editor->updateWindow.get()); }); };
    auto alive = [] (const Window& w) { return onMessageThread ([&w] { return w != nullptr; }); };

    clickLogo();
    const auto firstAbout = aboutNow();
    clickInDialog (&DialogEditor::aboutWindow, "  OK  ");
    EXPECT_TRUE (alive (firstAbout));   // dismissed windows stay until replaced

    clickLogo();
    const auto secondAbout = aboutNow();
    EXPECT_FALSE (alive (firstAbout));
    EXPECT_TRUE (about().modal);
    clickInDialog (&DialogEditor::aboutWindow, "  OK  ");

    processor.updateAvailable = true;
    clickLogo();
    const auto firstPrompt = promptNow();
    EXPECT_TRUE (alive (secondAbout));   // a prompt leaves the About box alone

    clickInDialog (&DialogEditor::updateWindow, english.laterButton);
    const auto thirdAbout = aboutNow();
    EXPECT_FALSE (alive (secondAbout));
    EXPECT_TRUE (alive (firstPrompt));
    clickInDialog (&DialogEditor::aboutWindow, "  OK  ");

    clickLogo();
    EXPECT_FALSE (alive (firstPrompt));
    EXPECT_TRUE (alive (promptNow()));
    EXPECT_TRUE (alive (thirdAbout));
    EXPECT_EQ (1, onMessageThread ([] { return alertWindowsOnScreen(); }));
}

// The host closes the panel while a dialog is still open. The editor takes the dialog with it,
// and the framework reports the end of the dialog's modal state only afterwards; or, as a host
// with its own ideas about windows might, something keeps the dialog alive and ends it later.
// Either way nothing may follow: no About box, no web page, and no access to the editor, which
// a build with AddressSanitizer reports as a use after free.
TEST_F (AboutAndUpdateDialogs, ClosingThePanelWhileADialogIsOpenLeavesNothingToFollow)
{
    struct Case
    {
        const char* name;
        bool updateKnown;
        bool keepWindow;
        int result;
    };

    const Case cases[] = {
        { "About box, destroyed with the panel", false, false, 0 },
        { "prompt, destroyed with the panel", true, false, 0 },
        { "About box kept, OK", false, true, 1 },
        { "prompt kept, yes", true, true, 1 },
        { "prompt kept, no", true, true, 2 },
        { "prompt kept, closed", true, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.updateAvailable = c.updateKnown;
        openPanel ("en-US");
        clickLogo();

        std::unique_ptr<juce::AlertWindow> kept;

        onMessageThread ([&]
        {
            auto& open = c.updateKnown ? editor->updateWindow : editor->aboutWindow;
            ASSERT_NE (nullptr, open);
            ASSERT_TRUE (open->isCurrentlyModal());

            if (c.keepWindow)
                kept.reset (open.release());

            editor.reset();

            if (kept != nullptr)
                kept->exitModalState (c.result);
        });

        flushMessages();

        onMessageThread ([&]
        {
            EXPECT_EQ (0, modalComponents());
            EXPECT_EQ (kept != nullptr && kept->isVisible() ? 1 : 0, alertWindowsOnScreen());
            EXPECT_TRUE (pagesOpened.isEmpty());
            kept.reset();
        });
    }
}
