#include "Commands.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
void printUsage (std::ostream& out)
{
    out << "Usage: duvo-cli COMMAND [OPTIONS]\n"
           "\n"
           "Commands:\n"
           "  analyse [--recursive] [--json] PATH...  measure the pitch of kick files and folders\n"
           "  render KICK... -o OUT [OPTIONS]         render kicks through DUVO offline, or tune them\n"
           "                                          to a note (--tune-to)\n"
           "  help [COMMAND]                          show this help, or a command's own\n"
           "\n"
           "  --help     show this help\n"
           "  --version  show the version\n"
           "\n"
           "Run 'duvo-cli help COMMAND' or 'duvo-cli COMMAND --help' for the options of a command.\n";
}
} // namespace

int main (int argc, char* argv[])
{
    // Rendering builds a processor, which wants JUCE's message manager and singletons.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
    {
        printUsage (std::cerr);
        return 2;
    }

    const auto command = args[0];
    args.remove (0);

    if (command == "analyse")
        return runAnalyse (args);

    if (command == "render")
        return runRender (args);

    if (command == "help" && args.size() == 1 && (args[0] == "analyse" || args[0] == "render"))
        return args[0] == "analyse" ? runAnalyse ({ "--help" }) : runRender ({ "--help" });

    if (command == "help" && ! args.isEmpty())
    {
        std::cerr << "duvo-cli help: no command '" << args.joinIntoString (" ").toStdString() << "'\n\n";
        printUsage (std::cerr);
        return 2;
    }

    if (command == "--help" || command == "-h" || command == "help")
    {
        printUsage (std::cout);
        return 0;
    }

    if (command == "--version")
    {
        std::cout << "duvo-cli " << DUVO_VERSION_STRING << std::endl;
        return 0;
    }

    std::cerr << "duvo-cli: unknown command '" << command.toStdString() << "'\n\n";
    printUsage (std::cerr);
    return 2;
}
