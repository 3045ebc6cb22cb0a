#pragma once

#include <juce_core/juce_core.h>

/*  The text of the favourites file: read leniently from whatever bytes are there, written exactly
    as the framework's default XML text. pugixml reads it, keeping what it read before an error,
    so a damaged file still gives its entries. */

/** What a favourites file holds, as far as it could be read. */
struct FavouritesFileContents
{
    /** The ids, in file order, without empty or repeated ones. */
    juce::StringArray ids;

    /** True when there is no file, or it was read whole as a sound document. False when only
        part of it, or nothing, could be read: it must be kept before it is written over. */
    bool whole = true;

    /** Why it was not read whole, for the user: "was damaged", "was too large",
        "could not be read (permission denied)", "was not a regular file". */
    juce::String problem;
};

/** The ids in `data`, read leniently: bytes that are not UTF-8 are taken as Latin-1, UTF-16 is
    understood, zero bytes are skipped, and a document cut short gives the entries before the
    cut. `cut` says the bytes end before the file does. */
FavouritesFileContents parseFavourites (const void* data, size_t numBytes, bool cut = false);

/** The document for these ids, byte for byte as juce::XmlElement::writeTo writes a root
    "DUVO_FAVORITES" with one "Favorite" child (attribute "id") per id in its default format. */
juce::MemoryBlock favouritesDocument (const juce::StringArray& ids);
