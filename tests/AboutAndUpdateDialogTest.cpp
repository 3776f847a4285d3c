// The About box and the update prompt that the logo and the notification button open: their
// texts in English and Japanese, their buttons, where each answer leads, the windows the editor
// keeps, and what happens when the host closes the panel while one of them is open.
//
// The panel lives in a window on the framework's message loop, which runs on a thread of its own
// as a host's user-interface thread does; the tests click with the mouse and wait for the loop.
// Needs an X display (run under xvfb-run).

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/DefaultBrowser.h"
#include "editor/DisplayLanguage.h"
#include "editor/PalveroAudioProcessorEditor.h"
#include "editor/UserInterfaceTypeface.h"
#include "processor/PalveroAudioProcessor.h"
#include "tests/HostMessageThread.h"
#include "tests/LoopbackHttpServer.h"
#include "tests/ScopedUpdateServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Everything the two dialogs say in one language.
struct DialogTexts
{
    juce::String aboutTitle, aboutText, updateTitle, updateMessage, openPageButton, laterButton;
};

const DialogTexts english {
    "About Palvero",
    "Version:1.0.1\n"
    "\n"
    "Sound design : Ren Ishikawa\n"
    "UI Design : Lea Marchetti\n"
    "Development : KORVEN-SONA\n"
    "Distribute : KORVEN-SONA\n"
    "\n"
    "Copyright (C) KORVEN-SONA. All rights reserved.",
    "New Palvero is released",
    "Do you want to get the new version ? ",
    "Yes, open the webpage",
    "No, check later",
};

const DialogTexts japanese {
    utf8 ("Palveroについて"),
    utf8 ("Version:1.0.1\n"
          "\n"
          "サウンドデザイン : Ren Ishikawa\n"
          "UIデザイン : Lea Marchetti\n"
          "開発 : KORVEN-SONA\n"
          "販売 : KORVEN-SONA\n"
          "\n"
          "Copyright (C) KORVEN-SONA. All rights reserved."),
    utf8 ("新しいバージョンのPalveroがリリースされています"),
    utf8 ("Webサイトから新しいバージョンを入手しますか？ "),
    utf8 ("はい"),
    utf8 ("いいえ"),
};

const juce::String makersHomePage = "https://" PALVERO_COMPANY_DOMAIN "/";

// The editor with its dialogs and buttons in reach.
class DialogEditor : public PalveroAudioProcessorEditor
{
public:
    using PalveroAudioProcessorEditor::PalveroAudioProcessorEditor;

    using PalveroAudioProcessorEditor::aboutWindow;
    using PalveroAudioProcessorEditor::enableButton;
    using PalveroAudioProcessorEditor::logoButton;
    using PalveroAudioProcessorEditor::notificationButton;
    using PalveroAudioProcessorEditor::updateWindow;
};

// What a dialog shows, as a user reads it.
struct DialogView
{
    juce::String title, message;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    std::vector<std::pair<juce::String, int>> buttons;   // left to right: text and result
    bool modal = false;
    bool visible = false;
};

DialogView viewOf (juce::AlertWindow& window)
{
    DialogView view;
    view.title = window.getName();
    view.icon = window.getAlertType();
    view.modal = window.isCurrentlyModal();
    view.visible = window.isVisible();

    // The window announces itself to assistive technology as its title, ". " and its message.
    const auto announced = window.getDescription();
    EXPECT_TRUE (announced.startsWith (view.title + ". ")) << announced;
    view.message = announced.fromFirstOccurrenceOf (view.title + ". ", false, false);

    std::vector<juce::TextButton*> buttons;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);

    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

    for (auto* button : buttons)
        view.buttons.emplace_back (button->getButtonText(), button->getCommandID());

    return view;
}

juce::TextButton* buttonOf (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return button;

    return nullptr;
}

// A press and release of the left mouse button over the middle of target, handed to the window
// system's event path of target's window, so hit-testing and modal blocking apply.
void click (juce::Component& target)
{
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 2000;   // never part of a double-click

    auto& window = *target.getTopLevelComponent();
    auto* peer = window.getPeer();
    ASSERT_NE (nullptr, peer);

    const auto where = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto left = juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier);

    auto send = [&] (juce::ModifierKeys mods, juce::int64 at)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, at);
    };

    send ({}, time);
    send (left, time + 10);
    send ({}, time + 20);
}

int alertWindowsOnScreen()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            count += window->isVisible() ? 1 : 0;

    return count;
}

int modalComponents()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

//==============================================================================
class AboutAndUpdateDialogs : public ::testing::Test
{
protected:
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

using Buttons = std::vector<std::pair<juce::String, int>>;

//==============================================================================
TEST_F (AboutAndUpdateDialogs, TextsAndButtonsFollowTheDisplayLanguageOfEachClick)
{
    struct Case
    {
        const char* language;
        const DialogTexts& texts;
    };

    // Only a tag that starts with "ja", exactly so, is Japanese.
    const Case cases[] = { { "ja-JP", japanese }, { "en-US", english }, { "fr-FR", english },
                           { "", english },       { "ja", japanese },    { "JA-JP", english } };

    openPanel ("en-US");

    // One panel for all cases: the language is read anew on every click.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        setLanguage (c.language);

        processor.updateAvailable = false;
        clickLogo();

        auto shown = about();
        EXPECT_EQ (c.texts.aboutTitle, shown.title);
        EXPECT_EQ (c.texts.aboutText, shown.message);
        EXPECT_EQ (juce::MessageBoxIconType::NoIcon, shown.icon);
        EXPECT_EQ ((Buttons { { "  OK  ", 1 } }), shown.buttons);
        EXPECT_TRUE (shown.modal);
        clickInDialog (&DialogEditor::aboutWindow, "  OK  ");

        processor.updateAvailable = true;
        clickLogo();

        shown = prompt();
        EXPECT_EQ (c.texts.updateTitle, shown.title);
        EXPECT_EQ (c.texts.updateMessage, shown.message);
        EXPECT_EQ (juce::MessageBoxIconType::WarningIcon, shown.icon);
        EXPECT_EQ ((Buttons { { c.texts.openPageButton, 1 }, { c.texts.laterButton, 2 } }), shown.buttons);
        EXPECT_TRUE (shown.modal);

        clickInDialog (&DialogEditor::updateWindow, c.texts.laterButton);
        EXPECT_EQ (c.texts.aboutTitle, about().title);
        clickInDialog (&DialogEditor::aboutWindow, "  OK  ");
    }

    EXPECT_TRUE (pages().isEmpty());
}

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

TEST_F (AboutAndUpdateDialogs, TheAboutBoxAfterThePromptIsInTheLanguageOfTheClickThatOpenedIt)
{
    openPanel ("ja-JP");
    processor.updateAvailable = true;

    clickLogo();
    EXPECT_EQ (japanese.updateTitle, prompt().title);

    setLanguage ("en-US");
    clickInDialog (&DialogEditor::updateWindow, japanese.laterButton);

    const auto shown = about();
    EXPECT_EQ (japanese.aboutTitle, shown.title);
    EXPECT_EQ (japanese.aboutText, shown.message);
    clickInDialog (&DialogEditor::aboutWindow, "  OK  ");

    clickLogo();
    EXPECT_EQ (english.updateTitle, prompt().title);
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

//==============================================================================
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

//==============================================================================
// The panel's power key and knobs use images only; the dialogs are the one place where the chosen
// typeface must carry the user's script. Every character of the Japanese texts is drawn as itself,
// in the title's font and in the message's: not left out (a face that is not installed draws
// nothing at all) and not as the empty box a face shows for a character it lacks.
TEST_F (AboutAndUpdateDialogs, EveryCharacterOfTheJapaneseTextsIsDrawn)
{
    openPanel ("ja-JP");

    const auto missing = onMessageThread ([]
    {
        auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
        const juce::Font fonts[] = { look.getAlertWindowTitleFont(), look.getAlertWindowMessageFont() };

        auto drawn = [] (const juce::Font& font, juce::juce_wchar character)
        {
            juce::Image image (juce::Image::ARGB, 64, 64, true);
            juce::Graphics g (image);
            g.setFont (font);
            g.setColour (juce::Colours::black);
            g.drawSingleLineText (juce::String::charToString (character), 8, 40);
            return image;
        };

        auto identical = [] (const juce::Image& a, const juce::Image& b)
        {
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;
            return true;
        };

        // A private-use code point that no face has a glyph for.
        constexpr juce::juce_wchar lackedCharacter = 0x10fffd;
        const juce::Image nothing (juce::Image::ARGB, 64, 64, true);

        juce::String everything;
        for (const auto& text : { japanese.aboutTitle, japanese.aboutText, japanese.updateTitle, japanese.updateMessage,
                                  japanese.openPageButton, japanese.laterButton })
            everything << text;

        juce::String checked, notDrawn;

        for (auto p = everything.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto character = *p;
            if (juce::CharacterFunctions::isWhitespace (character) || checked.containsChar (character))
                continue;

            checked += character;

            for (const auto& font : fonts)
            {
                const auto image = drawn (font, character);

                if (identical (image, nothing) || identical (image, drawn (font, lackedCharacter)))
                {
                    notDrawn += character;
                    break;
                }
            }
        }

        return notDrawn;
    });

    EXPECT_TRUE (missing.isEmpty()) << "not drawn: " << missing.toStdString();
}

// Pictures of both dialogs in both languages, as the user sees them. They are written to the
// folder named by PALVERO_SCREENSHOT_DIR when it is set (docs/ holds the committed ones).
TEST_F (AboutAndUpdateDialogs, SnapshotsShowTheWholeDialog)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("PALVERO_SCREENSHOT_DIR", {});

    for (const auto* language : { "en", "ja" })
    {
        SCOPED_TRACE (language);
        openPanel (juce::String (language) == "ja" ? "ja-JP" : "en-US");

        for (const auto* kind : { "about", "update" })
        {
            processor.updateAvailable = juce::String (kind) == "update";
            clickLogo();

            const auto image = onMessageThread ([this, kind]
            {
                auto& window = juce::String (kind) == "update" ? *editor->updateWindow : *editor->aboutWindow;
                return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
            });

            ASSERT_TRUE (image.isValid());
            EXPECT_GE (image.getWidth(), 350);

            // The title is drawn in light text on the dark background, across the middle third
            // of its line (the icon, if any, stays left of it).
            const auto background = image.getPixelAt (image.getWidth() / 2, 5);
            int inked = 0;
            for (int y = 20; y < 50; ++y)
                for (int x = image.getWidth() / 3; x < image.getWidth() * 2 / 3; ++x)
                    inked += image.getPixelAt (x, y).getBrightness() > background.getBrightness() + 0.4f ? 1 : 0;
            EXPECT_GT (inked, 100);

            if (folder.isNotEmpty())
            {
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (juce::String (kind) + "-" + language + ".png");
                file.deleteFile();
                juce::FileOutputStream out (file);
                ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
                juce::PNGImageFormat().writeImageToStream (image, out);
            }

            // Close whatever is open: the prompt's "no" leads to the About box, then OK.
            if (juce::String (kind) == "update")
                clickInDialog (&DialogEditor::updateWindow, juce::String (language) == "ja" ? japanese.laterButton
                                                                                             : english.laterButton);
            clickInDialog (&DialogEditor::aboutWindow, "  OK  ");
        }

        onMessageThread ([this] { editor.reset(); });
    }
}
} // namespace

//==============================================================================
// The notification appears while the panel is open, within the editor's timer period of the
// moment the update check learns of a newer version from the maker's server (here a server on
// the loopback interface that waits a little before it answers 202).
TEST (UpdateNotification, AppearsOnTheOpenPanelWithinTwoTimerPeriodsOfTheAnswer)
{
    constexpr int answerDelayMs = 400;
    LoopbackHttpServer server ([] (const std::string&)
    {
        LoopbackHttpServer::Answer answer;
        answer.status = 202;
        answer.delayMs = answerDelayMs;
        return answer;
    });

    std::unique_ptr<PalveroAudioProcessor> processor;
    {
        ScopedUpdateServer askTheLoopbackServer (server.address());
        processor = std::make_unique<PalveroAudioProcessor>();
    }

    struct VisibilityWatch : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (c.isVisible() && shownAt.load() == Clock::time_point {})
                shownAt = Clock::now();
        }

        std::atomic<Clock::time_point> shownAt { Clock::time_point {} };
    } watch;

    std::unique_ptr<DialogEditor> editor;
    const bool hiddenWhenOpened = onMessageThread ([&]
    {
        editor = std::make_unique<DialogEditor> (*processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->notificationButton.addComponentListener (&watch);
        return ! editor->notificationButton.isVisible() && ! processor->updateAvailable.load();
    });
    ASSERT_TRUE (hiddenWhenOpened) << "the answer came before the panel was open";

    auto flagSetAt = Clock::time_point {};
    for (const auto deadline = Clock::now() + 5s; flagSetAt == Clock::time_point {} && Clock::now() < deadline;)
    {
        if (processor->updateAvailable.load())
            flagSetAt = Clock::now();
        else
            std::this_thread::sleep_for (100us);
    }
    ASSERT_NE (Clock::time_point {}, flagSetAt) << "the update check never saw the 202";

    for (const auto deadline = Clock::now() + 2s; watch.shownAt.load() == Clock::time_point {} && Clock::now() < deadline;)
        std::this_thread::sleep_for (1ms);

    const auto shownAt = watch.shownAt.load();
    ASSERT_NE (Clock::time_point {}, shownAt) << "the notification never appeared";

    const auto latencyMs = std::chrono::duration<double, std::milli> (shownAt - flagSetAt).count();
    std::cout << "notification shown " << latencyMs << " ms after the update flag was set" << std::endl;
    ::testing::Test::RecordProperty ("notificationLatencyMs", juce::String (latencyMs, 1).toStdString());

    // The timer ticks every 50 ms; a second period allows for the tick's own lateness on a busy
    // machine. Under ThreadSanitizer every access of the message loop is instrumented and the
    // latency says nothing about the product; there the notification need only appear (above).
   #if ! defined (__SANITIZE_THREAD__)
    EXPECT_LE (latencyMs, 2.0 * PalveroAudioProcessorEditor::timerIntervalMs);
   #endif

    onMessageThread ([&]
    {
        editor->notificationButton.removeComponentListener (&watch);
        editor.reset();
    });
    processor.reset();
}

//==============================================================================
// Which face the panel asks for: the Windows face of the language where it is installed, another
// face of the same script where it is not, and never one that is missing.
TEST (UserInterfaceTypeface, FollowsTheLanguageAndWhatIsInstalled)
{
    const juce::StringArray windows { "Segoe UI", "Meiryo UI", "Microsoft YaHei UI", "Verdana" };
    const juce::StringArray linuxWithIpa { "DejaVu Sans", "IPAGothic", "IPAPGothic" };
    const juce::StringArray linuxLatinOnly { "DejaVu Sans" };

    struct Case
    {
        const char* language;
        const juce::StringArray& installed;
        const char* expected;
    };

    const Case cases[] = {
        { "ja-JP", windows, "Meiryo UI" },       { "ja", windows, "Meiryo UI" },
        { "zh-CN", windows, "Microsoft YaHei UI" }, { "zh-TW", windows, "Microsoft YaHei UI" },
        { "ja-JP", linuxWithIpa, "IPAPGothic" },  { "zh-CN", linuxWithIpa, "" },
        { "ja-JP", linuxLatinOnly, "" },          { "en-US", windows, "" },
        { "fr-FR", windows, "" },                 { "", windows, "" },
        { "JA-JP", windows, "" },                 { "ZH-CN", windows, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.language) + " on " + c.installed.joinIntoString (", "));
        EXPECT_EQ (juce::String (c.expected),
                   UserInterfaceTypeface::firstInstalled (UserInterfaceTypeface::candidatesFor (c.language), c.installed));
    }
}
