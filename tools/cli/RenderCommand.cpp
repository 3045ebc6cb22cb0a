#include "Commands.h"

#include "engine/DragExport.h"
#include "engine/DuvoAudioProcessor.h"
#include "engine/ParameterIds.h"
#include "library/SampleLoader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
void printRenderUsage (std::ostream& out)
{
    out << "Usage: duvo-cli render KICK -o OUT.wav [OPTIONS]\n"
           "\n"
           "Renders KICK through DUVO's chain at the kick's own sample rate, exactly as a drag-out\n"
           "from the instrument does, and writes OUT.wav as a 24-bit WAV file (mono when both\n"
           "channels come out identical).\n"
           "\n"
           "  -o, --output FILE   the WAV file to write (replaced when it exists)\n"
           "  --transient X       TRANSIENT, 0 to 1 (default 0)\n"
           "  --punch X           PUNCH, 0 to 1 (default 0)\n"
           "  --length X          LENGTH, 0 to 1 (default 1: the kick's full length)\n"
           "  --tone X            TONE, -1 to 1 (default 0)\n"
           "  --output-db X       OUTPUT in dB, -60 to 12 in 0.1 dB steps (default 0; -60 is silence)\n"
           "\n"
           "Exit code: 0 written, 1 the kick could not be read or the file not written, 2 bad usage.\n";
}

struct Control
{
    const char* option;
    const char* parameterId;
};

const Control controls[] = { { "--transient", ParameterIds::transientAmount },
                             { "--punch", ParameterIds::punchAmount },
                             { "--length", ParameterIds::lengthAmount },
                             { "--tone", ParameterIds::toneAmount },
                             { "--output-db", ParameterIds::outputGainDb } };

int usageError (const juce::String& message)
{
    std::cerr << "duvo-cli render: " << message.toStdString() << "\n\n";
    printRenderUsage (std::cerr);
    return 2;
}

/** The whole text as a finite number, or nothing. */
std::optional<float> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();

    if (utf8.empty())
        return {};

    char* end = nullptr;
    errno = 0;
    const auto value = std::strtod (utf8.c_str(), &end);

    if (end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (value))
        return {};

    return (float) value;
}

const Control* findControl (const juce::String& option)
{
    for (const auto& control : controls)
        if (option == control.option)
            return &control;

    return nullptr;
}
} // namespace

int runRender (const juce::StringArray& args)
{
    juce::String kickPath, outputPath;
    std::vector<std::pair<const Control*, float>> settings;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--help" || arg == "-h")
        {
            printRenderUsage (std::cout);
            return 0;
        }

        const auto isOutput = arg == "-o" || arg == "--output";
        const auto* control = findControl (arg);

        if (isOutput || control != nullptr)
        {
            if (i + 1 >= args.size())
                return usageError (arg + " needs a value");

            const auto& value = args[++i];

            if (isOutput)
            {
                outputPath = value;
                continue;
            }

            const auto number = parseNumber (value);

            if (! number.has_value())
                return usageError (arg + " wants a number, not '" + value + "'");

            settings.emplace_back (control, *number);
            continue;
        }

        if (arg.startsWith ("-") && arg.length() > 1 && ! parseNumber (arg).has_value())
            return usageError ("unknown option '" + arg + "'");

        if (kickPath.isNotEmpty())
            return usageError ("only one kick can be rendered at a time ('" + kickPath + "', then '" + arg + "')");

        kickPath = arg;
    }

    if (kickPath.isEmpty())
        return usageError ("no kick given");

    if (outputPath.isEmpty())
        return usageError ("no output file given (-o OUT.wav)");

    DuvoAudioProcessor processor;

    // Every value is checked against its parameter's own range before anything is read or
    // written, and refused rather than clamped: a typo must not quietly render something else.
    for (const auto& [control, value] : settings)
    {
        const auto& range = processor.parameters.getParameterRange (control->parameterId);

        if (value < range.start || value > range.end)
            return usageError (juce::String (control->option) + " " + juce::String (value) + " is out of range ("
                               + juce::String (range.start) + " to " + juce::String (range.end) + ")");
    }

    const auto kickFile = juce::File::getCurrentWorkingDirectory().getChildFile (kickPath);

    if (! processor.loadSample (kickFile))
    {
        juce::String why;
        decodeKickFile (processor.formatManager, kickFile, &why);
        std::cerr << "duvo-cli render: cannot read kick '" << kickPath.toStdString() << "': "
                  << (why.isNotEmpty() ? why : juce::String ("not decodable")).toStdString() << std::endl;
        return 1;
    }

    for (const auto& [control, value] : settings)
    {
        auto* parameter = processor.parameters.getParameter (control->parameterId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::AudioBuffer<float> rendered;
    double sampleRate = 0.0;

    if (! processor.renderProcessedKick (rendered, sampleRate))
    {
        std::cerr << "duvo-cli render: '" << kickPath.toStdString() << "' holds no audio" << std::endl;
        return 1;
    }

    // Written beside the target and moved over it only when complete, so a failed write leaves
    // no half file and never destroys an existing one.
    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    juce::TemporaryFile temporary (outputFile);

    if (! writeKickWav (temporary.getFile(), rendered, sampleRate) || ! temporary.overwriteTargetFileWithTemporary())
    {
        std::cerr << "duvo-cli render: cannot write '" << outputPath.toStdString() << "'" << std::endl;
        return 1;
    }

    std::cout << outputFile.getFullPathName().toStdString() << ": " << rendered.getNumChannels() << " channel"
              << (rendered.getNumChannels() == 1 ? "" : "s") << ", " << rendered.getNumSamples() << " samples at "
              << sampleRate << " Hz, 24-bit" << std::endl;
    return 0;
}
