/*
 * Carries out adding and removing user kicks and reports the outcome in a toast. Both actions
 * change the files first, then have the content rebuild its list, and only then select a kick,
 * because the selection relies on the new list. The chooser's answer takes a detour through the
 * content and arrives at addChosenKicks, which filters it and passes it to addKicks.
 */
#include "editor/LibraryActions.h"

#include "editor/DuvoEditorContent.h"
#include "library/DragExport.h"
#include "library/Favourites.h"
#include "library/KickLibrary.h"
#include "library/UserKicks.h"
#include "session/DuvoSession.h"

namespace
{
// The folder the add-kicks chooser last gave files from; the next chooser opens there.
juce::File lastAddKicksFolder;
} // namespace

LibraryActions::LibraryActions (DuvoEditorContent& contentToUse, DuvoSession& sessionToUse)
    : content (contentToUse), session (sessionToUse)
{
}

LibraryActions::~LibraryActions() = default;

void LibraryActions::openAddKicksChooser()
{
    juce::String pattern;
    // Joins the extensions into one wildcard pattern, with a semicolon before each but the first:
    // ".a" and ".b" would give "*.a;*.b".
    for (const auto& extension : kickFileExtensions())
        pattern << (pattern.isEmpty() ? "*" : ";*") << extension;

    // Kept in a member because launchAsync returns at once and the chooser must outlive this call;
    // opening another replaces it.
    addKicksChooser = std::make_unique<juce::FileChooser> ("Choose kicks to add to your DUVO library", addKicksChooserFolder(), pattern, true);

    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectMultipleItems;

    // The editor can close while the chooser is open, so the callback holds a SafePointer to the
    // content, which turns null on deletion, and not this object.
    addKicksChooser->launchAsync (chooserFlags, [safeThis = juce::Component::SafePointer<DuvoEditorContent> (&content)] (const juce::FileChooser& chooser) {
        if (safeThis == nullptr)
            return;

        safeThis->addChosenKicks (chooser.getResults());
    });
}

void LibraryActions::addChosenKicks (const juce::Array<juce::File>& results)
{
    juce::Array<juce::File> chosen;
    for (const auto& result : results)
        if (result.getFullPathName().isNotEmpty() && ! result.isDirectory())
            chosen.add (result);

    // A cancelled chooser gives no results and ends here, leaving the remembered folder as it was
    // and showing no toast.
    if (chosen.isEmpty())
        return;

    lastAddKicksFolder = chosen.getFirst().getParentDirectory();
    addKicks (chosen);
}

juce::File LibraryActions::addKicksChooserFolder()
{
    // An empty start would open JUCE's own chooser in the host's working folder.
    return lastAddKicksFolder.isDirectory() ? lastAddKicksFolder
                                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void LibraryActions::addKicks (const juce::Array<juce::File>& files, int otherItems)
{
    const auto report = addKicksToUserFolder (files, userKicksFolder(), dragFolder());
    content.refreshKickList();

    // When nothing was added, the view and the current kick stay as they are and only the toast
    // tells why.
    if (! report.added.isEmpty())
    {
        content.getBrowser().showUserView();
        content.selectKickByPath (report.added.getFirst().getFullPathName());
    }

    content.showToast (kickAddMessage (report, otherItems));
}

void LibraryActions::removeKick (const juce::File& file)
{
    // Noted before the file moves and the list is rebuilt; it decides below whether another kick
    // must be chosen.
    const bool wasCurrent = file.getFullPathName() == session.kickPath();

    if (! isUserKick (file) || file.isDirectory() || ! file.existsAsFile())
    {
        content.showToast ("Could not remove");
        return;
    }

    // The kick goes to a trash it can be restored from, or it stays: never deleted for good.
    const auto trashed = removeUserKickFile (file, userKicksFolder());

    if (! trashed.moved)
    {
        content.showToast ("Could not move to the trash: " + trashed.reason + "; the kick was kept");
        return;
    }

    // By now the kick is already in the trash, so trouble with its favourite entry does not stop
    // the removal and is only added to the toast.
    juce::String favouritesProblem;

    if (session.favourites().contains (file.getFileName()))
        if (const auto result = setFavouriteId (session.favourites(), file.getFileName(), false); ! result.ok)
            favouritesProblem = result.message;

    content.refreshKickList();

    const auto& kickPaths = content.getKickPaths();

    // Another kick is loaded only if the removed one was current: the first in the rebuilt list,
    // provided its file still exists.
    if (wasCurrent && ! kickPaths.empty())
    {
        const juce::File first (kickPaths.begin()->second);
        if (first.existsAsFile())
            content.selectKickByPath (first.getFullPathName());
    }

    content.updateFavouriteState();
    content.showToast (favouritesProblem.isEmpty() ? juce::String ("Kick removed")
                                                   : "Kick removed. " + favouritesProblem);
}
