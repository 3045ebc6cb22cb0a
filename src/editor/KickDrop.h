#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What a drag over the main screen brings: whether one is hovering (the screen then shows the
    drop overlay), and the files a drop names, as the kicks to add.

    The content takes every drag, files or text, and hands them here; it adds what comes back. */
class KickDrop
{
public:
    /** The files a drop gave, and how many dropped things were no files at all. */
    struct Dropped
    {
        juce::Array<juce::File> files;
        int otherItems = 0;
    };

    void dragEntered() noexcept { hovering = true; }
    void dragEnded() noexcept { hovering = false; }
    bool isHovering() const noexcept { return hovering; }

    /** A dropped file list: every absolute path as a file, anything else as a file that is not. */
    static Dropped fromFiles (const juce::StringArray& files);

    /** A dropped text: the local files it lists; its other lines, or the whole text when it names
        nothing, count as other items. */
    static Dropped fromText (const juce::String& text);

    /** The overlay over the whole screen while a drag hovers. */
    void paintOverlay (juce::Graphics&, juce::Rectangle<int> screen, bool dark) const;

private:
    bool hovering = false;
};
