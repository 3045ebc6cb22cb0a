/*
 * Keeps a hidden combo box, a name label and an id-to-path map in step so that the listed kicks
 * share one set of ids. setKicks rebuilds the list, and the other methods search it by path or
 * file name, or follow the selector's choice. Pointer positions are tested against arrow areas
 * that resized fills in, so it has to run before hover, arrow clicks or painting can work.
 * Selection changes made here send no notification, which leaves loading a kick to the content.
 */
#include "editor/ChooserBar.h"

#include "editor/MainLayout.h"
#include "ui/FavouriteStar.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
namespace palette = qfx::palette;
} // namespace

ChooserBar::ChooserBar()
{
    kickSelector.setTextWhenNothingSelected ("Choose a kick...");
    kickSelector.setTextWhenNoChoicesAvailable ("No presets installed");
    kickSelector.setWantsKeyboardFocus (false);

    kickNameLabel.setText ("Choose a kick...", juce::dontSendNotification);
    kickNameLabel.setJustificationType (juce::Justification::centred);
    kickNameLabel.setFont (qfx::Fonts::semiBold (16.5f).withExtraKerningFactor (qfx::Fonts::kerningForSpacing (0.8f, 16.5f)));
    // A long name is squeezed to no less than 75 % of its width before it gets cut short.
    kickNameLabel.setMinimumHorizontalScale (0.75f);
    // The label is for show only; the mouse passes through it to the catcher or the content.
    kickNameLabel.setInterceptsMouseClicks (false, false);

    browserCatcher.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    favouriteCatcher.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ChooserBar::addTo (juce::Component& parent)
{
    // Added without being made visible: the selector holds the items and the selection, while the
    // label shows the name.
    parent.addChildComponent (kickSelector);
    parent.addAndMakeVisible (kickNameLabel);
    parent.addAndMakeVisible (browserCatcher);
    // Last, so on top: where the two catchers overlap, the star gets the click rather than the
    // browser.
    parent.addAndMakeVisible (favouriteCatcher);
}

void ChooserBar::resized()
{
    prevArrowArea = MainLayout::prevArrow;
    nextArrowArea = MainLayout::nextArrow;
    favouriteCatcher.setBounds (MainLayout::favouriteCatcher);
    kickNameLabel.setBounds (MainLayout::kickName);
    browserCatcher.setBounds (MainLayout::browserCatcher);
    kickSelector.setBounds (MainLayout::chooserBar);
}

void ChooserBar::paint (juce::Graphics& g, bool dark, bool arrowsEnabled, bool showStar, const juce::String& noteText) const
{
    using namespace MainLayout;

    const auto bar = chooserBar.toFloat();
    g.setColour (palette::panel (dark));
    g.fillRoundedRectangle (bar, panelCorner);
    g.setColour (palette::panelOutline (dark));
    // Half a pixel in, so the 1 px stroke stays wholly inside the bar.
    g.drawRoundedRectangle (bar.reduced (0.5f), panelCorner, 1.0f);

    drawChooserArrow (g, prevArrowArea, true, prevArrowHover, arrowsEnabled, dark);
    drawChooserArrow (g, nextArrowArea, false, nextArrowHover, arrowsEnabled, dark);

    if (showStar)
    {
        qfx::drawFavouriteStar (g, favouriteStar, isFavourite, favouriteHover);

        if (noteText.isNotEmpty())
        {
            g.setColour (palette::panelText (dark));
            g.setFont (qfx::Fonts::semiBold (15.0f));
            g.drawText (noteText, MainLayout::pitchText, juce::Justification::centredRight, false);
        }
    }

    const auto separator = palette::themed (0xff686561, 0xff646461, dark); // panelDivider brighter 0.35
    g.setColour (separator);
    g.drawLine ((float) prevArrowArea.getRight(), arrowSeparatorTop, (float) prevArrowArea.getRight(), arrowSeparatorBottom, 1.0f);
    g.drawLine ((float) nextArrowArea.getX(), arrowSeparatorTop, (float) nextArrowArea.getX(), arrowSeparatorBottom, 1.0f);
}

std::vector<KickEntry> ChooserBar::setKicks (const juce::Array<juce::File>& files, const juce::String& current, bool& showsCurrent)
{
    // Silent, because a notification would run the content's onChange, which loads a kick and
    // resets the knobs.
    kickSelector.clear (juce::dontSendNotification);
    kickPaths.clear();

    std::vector<KickEntry> entries;
    entries.reserve ((size_t) files.size());
    int currentId = 0;

    // Ids start at 1 since a ComboBox keeps 0 for "nothing selected": three files get 1, 2 and 3.
    for (int i = 1; i <= files.size(); ++i)
    {
        const auto& file = files.getReference (i - 1);
        auto entry = makeKickEntry (file);

        if (entry.displayName.isNotEmpty())
            kickSelector.addItem (entry.displayName, i);

        // Stored even for a kick without a display name, which has no selector item, so ids still
        // match file positions.
        kickPaths[i] = file.getFullPathName();

        if (current.isNotEmpty() && file.getFileName() == current)
            currentId = i;

        entries.push_back (std::move (entry));
    }

    showsCurrent = currentId != 0;

    // If the current kick is not listed, the selector stays empty and the label keeps its earlier
    // text.
    if (showsCurrent)
    {
        kickSelector.setSelectedId (currentId, juce::dontSendNotification);
        kickNameLabel.setText (kickSelector.getText(), juce::dontSendNotification);
    }

    return entries;
}

int ChooserBar::idOfPath (const juce::String& path) const
{
    for (const auto& [id, candidate] : kickPaths)
        if (candidate == path)
            return id;

    return 0;
}

juce::String ChooserBar::fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

bool ChooserBar::showKickNamed (const juce::String& fileName)
{
    // The map runs in id order, so of two kicks with the same file name the one listed first is
    // shown.
    for (const auto& [id, path] : kickPaths)
    {
        if (fileNameOf (path) == fileName)
        {
            kickSelector.setSelectedId (id, juce::dontSendNotification);
            kickNameLabel.setText (kickSelector.getText(), juce::dontSendNotification);
            return true;
        }
    }

    return false;
}

void ChooserBar::showUnlistedKick (const juce::String& name)
{
    kickSelector.setSelectedId (0, juce::dontSendNotification);
    kickNameLabel.setText (name, juce::dontSendNotification);
}

juce::String ChooserBar::showChosenKick()
{
    const auto text = kickSelector.getText();
    // getText gives an empty string, not the placeholder, when nothing is selected, so the prompt
    // is put in here.
    kickNameLabel.setText (text.isNotEmpty() ? text : juce::String ("Choose a kick..."), juce::dontSendNotification);

    // With nothing selected the id is 0, which the map never holds, so the result is empty.
    const auto found = kickPaths.find (kickSelector.getSelectedId());
    return found != kickPaths.end() ? found->second : juce::String();
}

bool ChooserBar::hoverAt (juce::Point<int> position)
{
    const bool overPrev = prevArrowArea.contains (position);
    const bool overNext = nextArrowArea.contains (position);

    // Pointer moves that change neither arrow cost no repaint.
    if (overPrev == prevArrowHover && overNext == nextArrowHover)
        return false;

    prevArrowHover = overPrev;
    nextArrowHover = overNext;
    return true;
}

int ChooserBar::arrowStepAt (juce::Point<int> position) const
{
    if (prevArrowArea.contains (position))
        return -1;

    return nextArrowArea.contains (position) ? 1 : 0;
}

void ChooserBar::drawChooserArrow (juce::Graphics& g, juce::Rectangle<int> area, bool pointsLeft,
                                   bool hovered, bool enabled, bool dark) const
{
    const auto cx = (float) area.getX() + (float) area.getWidth() / 2.0f;
    const auto cy = (float) area.getY() + (float) area.getHeight() / 2.0f;

    // The tip reaches 3.6 px from the centre and the base 3 px: a left arrow centred on x = 20
    // runs from 16.4 to 23.
    juce::Path triangle;
    if (pointsLeft)
        triangle.addTriangle (cx + 3.0f, cy - 4.5f, cx + 3.0f, cy + 4.5f, cx - 3.6f, cy);
    else
        triangle.addTriangle (cx - 3.0f, cy - 4.5f, cx - 3.0f, cy + 4.5f, cx + 3.6f, cy);

    if (! enabled)
        g.setColour (juce::Colour (0x4c8a8074)); // muted text, faded
    else
        g.setColour (hovered ? palette::panelText (dark) : palette::mutedText());

    if (! g.getClipBounds().isEmpty())
        g.fillPath (triangle);
}
