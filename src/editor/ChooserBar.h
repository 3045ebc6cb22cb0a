#pragma once

#include "editor/ClickCatcher.h"
#include "library/KickLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

/** The kick chooser bar under the header: the two arrows, the favourite star, the kick's name
    with its note, and the areas a click opens the browser or toggles the star in; and the list
    of kicks it chooses from (a selector item and a path for each, by id from 1).

    Its parts are children of the content (added with addTo, in the content's stacking order);
    the bar itself is painted by the content through paint, so it lies under them. It keeps the
    look-only state (arrow hover, the star lit or hovered); the content decides what a click
    does. */
class ChooserBar
{
public:
    ChooserBar();

    /** Adds the selector, the name label and the two click catchers to `parent`, in that order. */
    void addTo (juce::Component& parent);

    /** Puts the parts where the main layout has them. */
    void resized();

    /** The bar, its arrows and separators, and (when `showStar`) the star and the note text. */
    void paint (juce::Graphics&, bool dark, bool arrowsEnabled, bool showStar, const juce::String& noteText) const;

    /** Follows the pointer over the arrows; true when their hover changed (the bar needs a repaint). */
    bool hoverAt (juce::Point<int> position);

    /** True while the pointer is over one of the arrows. */
    bool isOverArrow() const noexcept { return prevArrowHover || nextArrowHover; }

    /** The step a release at this point asks for: -1 on the left arrow, +1 on the right one, else 0. */
    int arrowStepAt (juce::Point<int> position) const;

    /** Lists these kicks in order and gives their browser entries; shows the one with the file
        name `current` when it is listed, and says so in `showsCurrent`. */
    std::vector<KickEntry> setKicks (const juce::Array<juce::File>& files, const juce::String& current, bool& showsCurrent);

    /** The id of the listed kick with this path; 0 when it is not listed. */
    int idOfPath (const juce::String& path) const;

    /** Selects and names the listed kick with this file name; false when none has it. */
    bool showKickNamed (const juce::String& fileName);

    /** Names a kick that is not listed (one that did not load), with nothing selected. */
    void showUnlistedKick (const juce::String& name);

    /** The name follows the selector's choice; gives the chosen kick's path, or empty. */
    juce::String showChosenKick();

    const std::map<int, juce::String>& getKickPaths() const noexcept { return kickPaths; }

    /** A kick's file name (its favourite id) from its path: the text after the last '/'. */
    static juce::String fileNameOf (const juce::String& path);

    juce::ComboBox kickSelector;
    juce::Label kickNameLabel;
    ClickCatcher browserCatcher;
    ClickCatcher favouriteCatcher;
    bool isFavourite = false, favouriteHover = false;

private:
    void drawChooserArrow (juce::Graphics&, juce::Rectangle<int> area, bool pointsLeft, bool hovered, bool enabled, bool dark) const;

    std::map<int, juce::String> kickPaths;
    juce::Rectangle<int> prevArrowArea, nextArrowArea;
    bool prevArrowHover = false, nextArrowHover = false;

    JUCE_DECLARE_NON_COPYABLE (ChooserBar)
};
