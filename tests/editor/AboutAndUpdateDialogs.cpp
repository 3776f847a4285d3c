/*
 * Holds the dialog texts the tests expect in two languages, and the helpers that read and click
 * live windows. Reading goes through a window's child components, while clicks enter at its native
 * peer, as real mouse input does. The helpers touch live components, so the tests run them inside
 * onMessageThread. A click may only start its effect, which is why clickAndWait flushes the loop
 * before anything is read back.
 */
#include "tests/editor/AboutAndUpdateDialogs.h"

#include <algorithm>

namespace
{
// The plain const char* constructor of juce::String is meant for ASCII, so the Japanese literals
// have to be decoded explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

// Compared with the dialogs character for character, so the version line, the line breaks and the
// space after the question mark all count.
const AboutAndUpdateDialogs::DialogTexts AboutAndUpdateDialogs::english {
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

const AboutAndUpdateDialogs::DialogTexts AboutAndUpdateDialogs::japanese {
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

const juce::String AboutAndUpdateDialogs::makersHomePage = "https://" PALVERO_COMPANY_DOMAIN "/";

AboutAndUpdateDialogs::DialogView AboutAndUpdateDialogs::viewOf (juce::AlertWindow& window)
{
    DialogView view;
    view.title = window.getName();
    view.icon = window.getAlertType();
    view.modal = window.isCurrentlyModal();
    view.visible = window.isVisible();

    // The window announces itself to assistive technology as its title, ". " and its message.
    const auto announced = window.getDescription();
    EXPECT_TRUE (announced.startsWith (view.title + ". ")) << announced;
    // Cuts at the first match only, so a later ". " in the message, as in "KORVEN-SONA. All rights
    // reserved.", survives. Without a match the message is empty.
    view.message = announced.fromFirstOccurrenceOf (view.title + ". ", false, false);

    std::vector<juce::TextButton*> buttons;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);

    // Child order need not be screen order; sorting by x lets the tests compare the buttons from
    // left to right.
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

    for (auto* button : buttons)
        view.buttons.emplace_back (button->getButtonText(), button->getCommandID());

    return view;
}

// The match is exact, padding included: "  OK  " finds the button, "OK" gives nullptr.
juce::TextButton* AboutAndUpdateDialogs::buttonOf (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return button;

    return nullptr;
}

void AboutAndUpdateDialogs::click (juce::Component& target)
{
    // Static, so the clock carries on across calls and tests, and quick successive clicks still
    // lie about two seconds apart.
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 2000;   // never part of a double-click

    auto& window = *target.getTopLevelComponent();
    auto* peer = window.getPeer();
    ASSERT_NE (nullptr, peer);

    // The peer expects positions relative to its window, not to the target.
    const auto where = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto left = juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier);

    auto send = [&] (juce::ModifierKeys mods, juce::int64 at)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, at);
    };

    // The move comes first to put the pointer over the target; the release is the same event with
    // no button held.
    send ({}, time);
    send (left, time + 10);
    send ({}, time + 20);
}

int AboutAndUpdateDialogs::alertWindowsOnScreen()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();

    // Dismissed dialogs stay alive but hidden, so only visible ones count.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            count += window->isVisible() ? 1 : 0;

    return count;
}

int AboutAndUpdateDialogs::modalComponents()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}
