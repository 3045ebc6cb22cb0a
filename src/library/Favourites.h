#pragma once

#include <juce_core/juce_core.h>

/*  Favourite kicks, shared by every DUVO instance on the computer through one small XML file.
    An id is a kick's file name with extension, compared exactly. Every read-modify-write of the
    file happens under the inter-process lock "Quillfen_DUVO_Favorites", so instances changing
    favourites at the same moment don't lose each other's changes. Message thread only.

    Each function takes the file to use; the default is `favouritesFile()`. Failures never throw:
    a missing or malformed file reads as no favourites, and a failed write leaves the old file.
*/

/** Per-user application data, "Quillfen", "DUVO", "favorites.xml". */
juce::File favouritesFile();

/** Replaces `list` with the ids stored in the file. */
void loadFavourites (juce::StringArray& list, const juce::File& file = favouritesFile());

/** Adds `id` when the file does not hold it, otherwise removes every occurrence; writes the file
    and replaces `list` with the result. Returns true when `id` is a favourite afterwards.
    An empty id changes nothing and returns false. */
bool toggleFavouriteId (juce::StringArray& list, const juce::String& id, const juce::File& file = favouritesFile());

/** The ids in the file, in order, without empty or repeated ones. Takes no lock. */
juce::StringArray readFavouritesFile (const juce::File& file = favouritesFile());

/** Writes the ids through a temporary file that replaces the old one. Takes no lock. */
void writeFavouritesFile (const juce::StringArray& ids, const juce::File& file = favouritesFile());
