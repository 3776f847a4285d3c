#pragma once

#include "editor/PalveroAudioProcessorEditor.h"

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
