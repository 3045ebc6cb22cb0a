// Removes or adds one user kick in a process of its own, so tests can run it as another user or
// inside a private mount namespace with small, full or read-only file systems.
//
//   duvo_trash_worker <kick> <user kicks folder>
//       Removes the kick. The home trash comes from $XDG_DATA_HOME as usual. Prints
//       "moved <trash folder>" or "kept <reason>".
//   duvo_trash_worker --add <file> <user kicks folder>
//       Adds the file to the user kicks and prints what the window would say.
// Exits with 2 on bad arguments.

#include "library/UserKicks.h"

#include <cstring>
#include <iostream>

int main (int argc, char** argv)
{
    const auto adding = argc == 4 && std::strcmp (argv[1], "--add") == 0;

    if (argc != 3 && ! adding)
        return 2;

    const juce::File kick { juce::String (juce::CharPointer_UTF8 (argv[argc - 2])) };
    const juce::File userFolder { juce::String (juce::CharPointer_UTF8 (argv[argc - 1])) };

    if (adding)
    {
        std::cout << kickAddMessage (addKicksToUserFolder ({ kick }, userFolder, {})).toStdString() << std::endl;
        return 0;
    }

    const auto result = removeUserKickFile (kick, userFolder);

    if (result.moved)
        std::cout << "moved " << result.trashFolder.getFullPathName().toStdString() << std::endl;
    else
        std::cout << "kept " << result.reason.toStdString() << std::endl;

    return 0;
}
