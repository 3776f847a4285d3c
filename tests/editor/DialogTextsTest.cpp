// What the About box and the update prompt say and show: their texts and buttons in English and
// Japanese, the typeface that carries the user's script, and pictures of both dialogs.

#include "tests/editor/AboutAndUpdateDialogs.h"

#include "editor/UserInterfaceTypeface.h"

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
