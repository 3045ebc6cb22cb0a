// A separate process that works on a favourites file, so tests can run several instances at
// once, hold the lock as a stuck instance would, or act as another user.
//
//   duvo_favourites_worker <file> <name> <ids> <rounds>
//       Toggles "<name> Kick <i>.wav" for i < ids, round after round: even ids in every round,
//       odd ids in all but the last, so with an odd number of rounds the even ids end up marked
//       and the odd ones not. Only this process touches its own ids, so every toggle's answer is
//       known; exits with 1 when one is wrong.
//   duvo_favourites_worker hold <file>
//       Takes the favourites lock, prints "held" and keeps it until killed (at most 10 minutes).
//   duvo_favourites_worker toggle <file> <id>
//       Toggles one id and prints "ok=<0|1> favourite=<0|1> message=<text>".
//
// Exits with 2 on bad arguments.

#include "library/Favourites.h"

#include <iostream>

namespace
{
int toggleRounds (const juce::File& file, const juce::String& name, int numIds, int rounds)
{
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
            const auto result = toggleFavouriteId (list, id, file);

            if (! result.ok || result.isFavourite != expectMarked || list.contains (id) != expectMarked)
                ++wrongAnswers;
        }
    }

    return wrongAnswers == 0 ? 0 : 1;
}

int hold (const juce::File& file)
{
    const FavouritesLock lock (file, 10000);

    if (lock.getState() != FavouritesLock::State::held)
        return 1;

    std::cout << "held" << std::endl;
    juce::Thread::sleep (600000);
    return 0;
}

int toggle (const juce::File& file, const juce::String& id)
{
    juce::StringArray list;
    const auto result = toggleFavouriteId (list, id, file);
    std::cout << "ok=" << (result.ok ? 1 : 0) << " favourite=" << (result.isFavourite ? 1 : 0)
              << " message=" << result.message.toStdString() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto arg = [argc, argv] (int i) { return i < argc ? juce::String (juce::CharPointer_UTF8 (argv[i])) : juce::String(); };

    if (argc == 3 && arg (1) == "hold")
        return hold (juce::File (arg (2)));

    if (argc == 4 && arg (1) == "toggle")
        return toggle (juce::File (arg (2)), arg (3));

    if (argc == 5)
        return toggleRounds (juce::File (arg (1)), arg (2), arg (3).getIntValue(), arg (4).getIntValue());

    return 2;
}
