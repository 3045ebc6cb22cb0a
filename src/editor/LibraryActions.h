#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DuvoSession;
class DuvoEditorContent;

/** Adding kicks to the user's library (dropped or chosen files) and removing user kicks, for
    the main screen: each action copies or trashes through the library, then has the content
    rebuild its list, choose the kick that follows and say in the toast what happened. */
class LibraryActions
{
public:
    LibraryActions (DuvoEditorContent& contentToUse, DuvoSession& sessionToUse);
    ~LibraryActions();

    /** Copies dropped or chosen files into the user kicks, loads the first one added and says
        what happened in the toast; `otherItems` dropped things that were no files at all. */
    void addKicks (const juce::Array<juce::File>& files, int otherItems = 0);
    /** What the add-kicks chooser answered: adds the files and remembers their folder. */
    void addChosenKicks (const juce::Array<juce::File>& chosen);
    /** Opens the add-kicks chooser; its answer comes back through the content's addChosenKicks. */
    void openAddKicksChooser();
    /** Where the add-kicks chooser opens: the folder kicks were last chosen from in this
        process while it still exists, else the home folder (never the host's working folder). */
    static juce::File addKicksChooserFolder();

    /** Removes a user kick the user confirmed in the browser. */
    void removeKick (const juce::File& file);

private:
    DuvoEditorContent& content;
    DuvoSession& session;
    std::unique_ptr<juce::FileChooser> addKicksChooser;

    JUCE_DECLARE_NON_COPYABLE (LibraryActions)
};
