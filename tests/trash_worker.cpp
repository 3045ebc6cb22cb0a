// Removes one user kick in a process of its own, so tests can run it as another user or inside
// a private mount namespace with small, full file systems.
//
//   duvo_trash_worker <kick> <user kicks folder>
//
// The home trash comes from $XDG_DATA_HOME as usual. Prints "moved <trash folder>" or
// "kept <reason>"; exits with 2 on bad arguments.

#include "library/UserKicks.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;

    const juce::File kick { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    const juce::File userFolder { juce::String (juce::CharPointer_UTF8 (argv[2])) };
    const auto result = removeUserKickFile (kick, userFolder);

    if (result.moved)
        std::cout << "moved " << result.trashFolder.getFullPathName().toStdString() << std::endl;
    else
        std::cout << "kept " << result.reason.toStdString() << std::endl;

    return 0;
}
