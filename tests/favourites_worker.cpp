// One of several processes that change favourites in one file at the same time.
//
//   duvo_favourites_worker <file> <name> <ids> <rounds>
//
// Toggles "<name> Kick <i>.wav" for i < ids, round after round: even ids in every round, odd
// ids in all but the last, so with an odd number of rounds the even ids end up marked and the
// odd ones not. Only this process touches its own ids, so every toggle's answer is known;
// exits with 1 when one is wrong, 2 on bad arguments.

#include "library/Favourites.h"

int main (int argc, char** argv)
{
    if (argc != 5)
        return 2;

    const auto file = juce::File (juce::CharPointer_UTF8 (argv[1]));
    const auto name = juce::String (juce::CharPointer_UTF8 (argv[2]));
    const auto numIds = juce::String (argv[3]).getIntValue();
    const auto rounds = juce::String (argv[4]).getIntValue();

    if (numIds < 1 || rounds < 1)
        return 2;

    juce::StringArray list;
    loadFavourites (list, file);
    int wrongAnswers = 0;

    for (int round = 0; round < rounds; ++round)
    {
        for (int i = 0; i < numIds; ++i)
        {
            const auto isLastRound = round == rounds - 1;

            if (i % 2 == 1 && isLastRound)
                continue;

            const auto id = name + " Kick " + juce::String (i) + ".wav";
            const auto expectMarked = round % 2 == 0;

            if (toggleFavouriteId (list, id, file) != expectMarked || list.contains (id) != expectMarked)
                ++wrongAnswers;
        }
    }

    return wrongAnswers == 0 ? 0 : 1;
}
