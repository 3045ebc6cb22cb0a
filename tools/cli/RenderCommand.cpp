/*
 * Renders kicks through one DuvoAudioProcessor and writes each as a 24-bit file. runRender goes in
 * stages: arguments become a Request, settings are checked against the parameter ranges, folders
 * are expanded, and kicks are paired with outputs as Jobs. Usage errors return 2 from these
 * stages, before the first file is written. The last loop then loads, applies settings, renders,
 * encodes in memory and writes, in that order for each Job; a failure there is confined to its
 * kick and makes the final code 1.
 */
#include "Commands.h"
#include "SafeOutput.h"

#include "engine/DuvoAudioProcessor.h"
#include "engine/ParameterIds.h"
#include "library/KickLibrary.h"
#include "library/SampleLoader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

namespace
{
void printRenderUsage (std::ostream& out)
{
    out << "Usage: duvo-cli render KICK -o OUT [OPTIONS]\n"
           "       duvo-cli render KICK|FOLDER... -o FOLDER [OPTIONS]\n"
           "\n"
           "Renders KICK through DUVO's chain at the kick's own sample rate, exactly as a drag-out\n"
           "from the instrument does, and writes OUT as a 24-bit file in the format its extension\n"
           "names: .wav, .aif or .aiff, .flac (mono when both channels come out identical). The new\n"
           "file replaces an existing OUT only once it is complete; a kick is never written over.\n"
           "\n"
           "Given several kicks, or folders (their kick files, not their sub-folders), every kick is\n"
           "rendered with the same settings into FOLDER, which must exist, each file named after its\n"
           "kick: 'Deep Sub.aif' becomes 'FOLDER/Deep Sub.wav'.\n"
           "\n"
           "  -o, --output PATH   the file to write, or the folder for several kicks\n"
           "  --format EXT        format of the files written into a folder: wav (default), aif, aiff, flac\n"
           "  --transient X       TRANSIENT, 0 to 1 (default 0)\n"
           "  --punch X           PUNCH, 0 to 1 (default 0)\n"
           "  --length X          LENGTH, 0 to 1 (default 1: the kick's full length)\n"
           "  --tone X            TONE, -1 to 1 (default 0)\n"
           "  --output-db X       OUTPUT in dB, -60 to 12 in 0.1 dB steps (default 0; -60 is silence)\n"
           "\n"
           "Values go after a space or an '=': '--punch 0.5' or '--punch=0.5'. After '--' every\n"
           "argument is a kick, even one that starts with '-'.\n"
           "\n"
           "Exit code: 0 all written, 1 a kick could not be read or a file not written (the other\n"
           "kicks are still rendered), 2 bad usage (nothing is written).\n";
}

// Ties a command-line option to a processor parameter. Request holds pointers to these, which stay
// valid because the table below lives as long as the program.
struct Control
{
    const char* option;
    const char* parameterId;
};

// An entry here is enough for an option to be parsed, range-checked and applied; only the usage
// text is kept separately.
const Control controls[] = { { "--transient", ParameterIds::transientAmount },
                             { "--punch", ParameterIds::punchAmount },
                             { "--length", ParameterIds::lengthAmount },
                             { "--tone", ParameterIds::toneAmount },
                             { "--output-db", ParameterIds::outputGainDb } };

const char* const writableExtensions = ".wav, .aif, .aiff or .flac";

// Returns the exit code so that a caller can report and leave in one statement. Use it only before
// rendering starts, since code 2 promises that nothing was written.
int usageError (const juce::String& message)
{
    std::cerr << "duvo-cli render: " << message.toStdString() << "\n\n";
    printRenderUsage (std::cerr);
    return 2;
}

// For trouble with one kick or folder while the others go on. It changes no state, so the caller
// has to clear allWritten itself.
void reportFailure (const juce::String& message)
{
    std::cerr << "duvo-cli render: " << message.toStdString() << std::endl;
}

juce::String quoted (const juce::String& text)
{
    return "'" + text + "'";
}

/** The whole text as a finite number, or nothing. */
std::optional<float> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();

    if (utf8.empty())
        return {};

    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    const auto value = std::strtod (utf8.c_str(), &end);

    // Three kinds of text are refused: trailing characters ("0.5dB" stops at the d), values out of
    // range ("1e999"), and the words "inf" and "nan", which strtod itself accepts.
    if (end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (value))
        return {};

    return (float) value;
}

// The match is exact and case-sensitive. The result points into `controls`, so nobody has to free
// it.
const Control* findControl (const juce::String& option)
{
    for (const auto& control : controls)
        if (option == control.option)
            return &control;

    return nullptr;
}

/** The writer for a file extension (with its dot, any case), or nullptr when there is none. */
std::unique_ptr<juce::AudioFormat> formatForExtension (const juce::String& extension)
{
    const auto e = extension.toLowerCase();

    if (e == ".wav")
        return std::make_unique<juce::WavAudioFormat>();

    if (e == ".aif" || e == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();

    if (e == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();

    return {};
}

/** The whole file in memory, 24-bit, so that nothing touches the disk until it is complete. */
bool encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double sampleRate, juce::MemoryBlock& bytes)
{
    // The false makes the stream replace what `bytes` held instead of appending to it.
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    // The writer takes over the stream only if it is created. Until then the unique_ptr owns it,
    // so the early return below frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                             (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset(); // completes the header; the stream hands its bytes to `bytes`
    return written && bytes.getSize() > 0;
}

// `output` first holds the path worked out from the arguments; resolveOutputTarget's answer
// replaces it before anything is written.
struct Job
{
    juce::File kick, output;
};

// An empty output or format means the option was not given. Settings keep the order of the command
// line, and a repeated option is stored twice; both values are range-checked and the later one
// wins because it is applied last.
struct Request
{
    juce::StringArray kicks;
    juce::String output, format;
    std::vector<std::pair<const Control*, float>> settings;
};
} // namespace

int runRender (const juce::StringArray& args)
{
    Request request;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (! optionsEnded && arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // A lone negative number is taken as a kick's name rather than an unknown option.
        if (optionsEnded || ! arg.startsWith ("-") || arg.length() < 2 || parseNumber (arg).has_value())
        {
            request.kicks.add (arg);
            continue;
        }

        // Only long options take a value after "=". "-o=x.wav" is looked up whole and ends as an
        // unknown option.
        const auto hasInlineValue = arg.startsWith ("--") && arg.containsChar ('=');
        const auto name = hasInlineValue ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;

        if (name == "--help" || name == "-h")
        {
            printRenderUsage (std::cout);
            return 0;
        }

        const auto isOutput = name == "-o" || name == "--output";
        const auto isFormat = name == "--format";
        const auto* control = findControl (name);

        if (! isOutput && ! isFormat && control == nullptr)
            return usageError ("unknown option " + quoted (name));

        // Guards the args[++i] below against running past the end of the list.
        if (! hasInlineValue && i + 1 >= args.size())
            return usageError (name + " needs a value");

        // Advancing i keeps the value from being read again as a kick. It is taken whatever it
        // starts with, which is what lets "--tone -0.5" work.
        const auto value = hasInlineValue ? arg.fromFirstOccurrenceOf ("=", false, false) : args[++i];

        if (isOutput || isFormat)
        {
            // "--output=" gets this far with an empty value, which would otherwise be mistaken
            // later for an option that was not given.
            if (value.isEmpty())
                return usageError (name + " needs a value");

            (isOutput ? request.output : request.format) = value;
            continue;
        }

        const auto number = parseNumber (value);

        if (! number.has_value())
            return usageError (name + " wants a number, not " + quoted (value));

        request.settings.emplace_back (control, *number);
    }

    if (request.kicks.isEmpty())
        return usageError ("no kick given");

    if (request.output.isEmpty())
        return usageError ("no output given (-o OUT.wav, or -o FOLDER for several kicks)");

    // One processor serves both the range check and all the kicks.
    DuvoAudioProcessor processor;

    // Every value is checked against its parameter's own range before anything is read or
    // written, and refused rather than clamped: a typo must not quietly render something else.
    for (const auto& [control, value] : request.settings)
    {
        const auto& range = processor.parameters.getParameterRange (control->parameterId);

        if (value < range.start || value > range.end)
            return usageError (juce::String (control->option) + " " + juce::String (value) + " is out of range ("
                               + juce::String (range.start) + " to " + juce::String (range.end) + ")");
    }

    // The kicks: files as given, folders as their kick files.
    const auto here = juce::File::getCurrentWorkingDirectory();
    juce::Array<juce::File> kicks;
    bool several = request.kicks.size() > 1;
    bool allWritten = true;

    for (const auto& path : request.kicks)
    {
        const auto file = here.getChildFile (path);

        if (! file.isDirectory())
        {
            kicks.add (file); // a missing file is reported when it is read
            continue;
        }

        // A folder counts as several even if it holds one kick or none, so whether -o means a file
        // or a folder does not depend on the folder's contents.
        several = true;
        const auto found = scanKickFolder (file);

        // An empty folder does not end the run. If it was the only argument, no jobs are made and
        // the exit code is 1.
        if (found.isEmpty())
        {
            reportFailure ("no kick files in " + quoted (path) + " (sub-folders are not read)");
            allWritten = false;
        }

        kicks.addArray (found);
    }

    // Where each goes. Every check is made before the first file is written.
    const auto output = here.getChildFile (request.output);
    std::vector<Job> jobs;
    std::unique_ptr<juce::AudioFormat> format;

    if (several)
    {
        if (! output.isDirectory())
            return usageError ("several kicks are written into a folder, and " + quoted (request.output)
                               + " is not an existing folder");

        // Lower-casing means that "--format WAV" is accepted and writes names ending in ".wav".
        const auto extension = "." + (request.format.isEmpty() ? juce::String ("wav") : request.format.toLowerCase());
        format = formatForExtension (extension);

        if (format == nullptr)
            return usageError ("--format wants wav, aif, aiff or flac, not " + quoted (request.format));

        // Maps each target path to the kick that took it first. "a/Deep.wav" and "b/Deep.aif" both
        // become "Deep.wav" in the output folder; emplace leaves the first entry in place, so the
        // message can name both kicks. The same kick given twice is caught too.
        std::map<juce::String, juce::File> claimed;

        for (const auto& kick : kicks)
        {
            const auto target = output.getChildFile (kick.getFileNameWithoutExtension() + extension);
            const auto [previous, isNew] = claimed.emplace (target.getFullPathName(), kick);

            if (! isNew)
                return usageError (quoted (previous->second.getFullPathName()) + " and " + quoted (kick.getFullPathName())
                                   + " would both be written to " + quoted (target.getFullPathName()));

            jobs.push_back ({ kick, target });
        }
    }
    else
    {
        if (request.format.isNotEmpty())
            return usageError ("--format is for a folder of several kicks; a file's format comes from its extension");

        if (output.isDirectory())
            return usageError (quoted (request.output) + " is a folder: give a file name, or several kicks to render into it");

        format = formatForExtension (output.getFileExtension());

        if (format == nullptr)
            return usageError ("cannot write " + quoted (request.output) + ": its extension names no format duvo-cli writes ("
                               + writableExtensions + ")");

        // `several` is false here, so there was one argument and it was no folder: `kicks` holds
        // exactly one file.
        jobs.push_back ({ kicks.getFirst(), output });
    }

    // Each output is compared with every kick, not just its own, because one job could otherwise
    // overwrite a kick that a later job still has to read. The target is resolved first so that
    // the comparison uses the path that will be written.
    for (auto& job : jobs)
    {
        job.output = resolveOutputTarget (job.output);

        for (const auto& kick : kicks)
            if (isSameFile (job.output, kick))
                return usageError (quoted (job.output.getFullPathName()) + " is the kick " + quoted (kick.getFullPathName())
                                   + " itself: choose another output");
    }

    for (const auto& job : jobs)
    {
        if (! processor.loadSample (job.kick))
        {
            // loadSample is tested only for success, so the file is decoded a second time to
            // obtain the reason. The fallback text covers a decode that gives none.
            juce::String why;
            decodeKickFile (processor.formatManager, job.kick, &why);
            reportFailure ("cannot read kick " + quoted (job.kick.getFullPathName()) + ": "
                           + (why.isNotEmpty() ? why : juce::String ("not decodable")));
            allWritten = false;
            continue;
        }

        // Loading a kick resets the controls, so the settings follow each load.
        for (const auto& [control, value] : request.settings)
        {
            // The parameter takes a normalised value from 0 to 1, so the plain one is converted
            // first: on a linear range of -1 to 1, a setting of 0 becomes 0.5.
            auto* parameter = processor.parameters.getParameter (control->parameterId);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // These are made afresh for each kick, so nothing from the previous render carries over.
        // The sample rate is filled in by renderProcessedKick and passed on to encode.
        juce::AudioBuffer<float> rendered;
        double sampleRate = 0.0;
        juce::MemoryBlock bytes;

        if (! processor.renderProcessedKick (rendered, sampleRate))
        {
            reportFailure (quoted (job.kick.getFullPathName()) + " holds no audio");
            allWritten = false;
            continue;
        }

        // Whether a format accepts the rate and channel count shows only here, once the kick is
        // rendered, so a refusal skips this kick and not the run.
        if (! encode (*format, rendered, sampleRate, bytes))
        {
            reportFailure ("cannot write " + quoted (job.output.getFullPathName()) + ": " + format->getFormatName()
                           + " cannot hold this kick (" + juce::String (sampleRate) + " Hz, "
                           + juce::String (rendered.getNumChannels()) + " channels)");
            allWritten = false;
            continue;
        }

        // An empty string means the file was written; otherwise it holds the reason.
        const auto why = writeFileAtomically (job.output, bytes.getData(), bytes.getSize());

        if (why.isNotEmpty())
        {
            reportFailure ("cannot write " + quoted (job.output.getFullPathName()) + ": " + why);
            allWritten = false;
            continue;
        }

        // Reached only after a successful write, so standard output lists just the files that were
        // written. The format name is cut at its first space, which turns "WAV file" into "WAV".
        std::cout << job.output.getFullPathName().toStdString() << ": " << rendered.getNumChannels() << " channel"
                  << (rendered.getNumChannels() == 1 ? "" : "s") << ", " << rendered.getNumSamples() << " samples at "
                  << sampleRate << " Hz, 24-bit " << format->getFormatName().upToFirstOccurrenceOf (" ", false, false)
                  << std::endl;
    }

    return allWritten ? 0 : 1;
}
