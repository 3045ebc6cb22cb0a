/*
 * Runs the render command in two stages: runRender checks the whole command line and plans one Job
 * per kick, then renderOne carries out each job on the threads of runInOrder. A job decodes its
 * kick, tunes it if asked, renders and encodes it in memory, and writes the file in one step.
 * Workers print nothing; each returns an Outcome, which the calling thread prints in the order of
 * the kicks. The RenderPlan is complete before the threads start and is only read after that. An
 * interrupt drops kicks that have not begun to write and decides the exit code.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "platform/Interrupt.h"
#include "JobOptions.h"
#include "KickFiles.h"
#include "KickTuning.h"
#include "OrderedWork.h"
#include "ProgressLine.h"
#include "SafeOutput.h"
#include "TuneTarget.h"

#include "engine/OfflineRender.h"
#include "engine/ParameterIds.h"
#include "engine/Parameters.h"
#include "platform/FileNames.h"
#include "library/KickLibrary.h"
#include "library/SampleLoader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <sstream>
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
           "Given an existing FOLDER, several kicks, or folders (their kick files; with --recursive\n"
           "those of their sub-folders too), every kick is rendered with the same settings into\n"
           "FOLDER, which must exist, each file named after its kick: 'Deep Sub.aif' becomes\n"
           "'FOLDER/Deep Sub.wav'. Kicks that would get the same name are all written, each later\n"
           "one named after the kick it came from ('bd (from bd.flac).wav'), and its line says so.\n"
           "\n"
           "  -o, --output PATH   the file to write, or the folder to write into\n"
           "  --format EXT        format of the files written into a folder: wav (default), aif, aiff, flac\n"
           "  -r, --recursive     also render the kicks in the sub-folders of a folder, each into the\n"
           "                      same sub-folder under FOLDER (made when a kick is written there)\n"
           "  --transient X       TRANSIENT, 0 to 1 (default 0)\n"
           "  --punch X           PUNCH, 0 to 1 (default 0)\n"
           "  --length X          LENGTH, 0 to 1 (default 1: the kick's full length)\n"
           "  --tone X            TONE, -1 to 1 (default 0)\n"
           "  --output-db X       OUTPUT in dB, -60 to 12 in 0.1 dB steps (default 0; -60 is silence)\n"
           "  --tune-to NOTE      tune each kick to NOTE before shaping it (see below)\n"
           "  -j, --jobs N        render N kicks at once (default: one per core; 1 renders one after another)\n"
           "  --quiet             no progress line on the terminal\n"
           "\n"
           "Tuning: --tune-to resamples each kick so that its recorded pitch, as 'duvo-cli analyse'\n"
           "measures it, lands on NOTE (A4 = 440 Hz), the way a sampler plays a kick at another note:\n"
           "the file keeps the kick's sample rate, and a kick tuned up gets shorter, one tuned down\n"
           "longer. TRANSIENT, PUNCH, LENGTH, TONE and OUTPUT then shape the tuned kick. NOTE is a\n"
           "note with its octave, C-1 to G9 (F1, F#1, Gb1), or a pitch class alone (F, F#, Gb),\n"
           "which puts each kick on the octave nearest its own pitch among 30 to 160 Hz. The ratio\n"
           "is NOTE over the kick's pitch (for a kick that glides, analyse's ~, where it is\n"
           "steadiest). The result is measured again and the ratio corrected, by 50 cents at most,\n"
           "until it reads within 3 cents of NOTE; a file that still misses is written with a\n"
           "warning giving its cents and why. Each line shows the ratio and the reading:\n"
           "'tuned ~B0 +18.4 (31.20 Hz) to F1: x1.399; reads F1 +0.4'. A kick is not rendered, and\n"
           "the others still are, when it has no pitch (analyse shows --) or would move more than\n"
           "12 semitones. libsoxr resamples, at its very high quality.\n"
           "\n"
           "  Every kick of a folder in F, each on its nearest octave, as FLAC files:\n"
           "    mkdir ~/Kicks-in-F\n"
           "    duvo-cli render ~/Kicks -o ~/Kicks-in-F --tune-to F --format flac\n"
           "  One kick on G1, with some punch:\n"
           "    duvo-cli render 'Deep Sub.wav' -o 'Deep Sub G1.wav' --tune-to G1 --punch 0.4\n"
           "\n"
           "On a terminal, a run of more than 50 kicks shows its progress on one line of stderr.\n"
           "\n"
           "Values go after a space or an '=': '--punch 0.5' or '--punch=0.5', '-j 4' or '-j4'; short\n"
           "options bundle ('-j4 -o OUT' is '-j 4 -o OUT'). After '--' every argument is a kick, even\n"
           "one that starts with '-'.\n"
           "\n"
           "Ctrl-C or SIGTERM stops a run: the kicks in flight are dropped, the files finished stay.\n"
           "\n"
           "Exit code: 0 all written, 1 a kick could not be read, tuned or written (the other\n"
           "kicks are still rendered), 2 bad usage (nothing is written), 130 / 143 stopped by\n"
           "Ctrl-C / SIGTERM.\n";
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

const char* const writableExtensions = ".wav, .aif, .aiff or .flac";

int usageError (const juce::String& message)
{
    // The leading :: is needed: inside this namespace the one-argument function hides the shared
    // one.
    return ::usageError ("render", message);
}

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
    // Surrounding blanks are dropped first, because strtod skips leading ones but would stop at
    // trailing ones and fail the whole-text test below.
    const auto utf8 = text.trim().toStdString();

    if (utf8.empty())
        return {};

    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    const auto value = std::strtod (utf8.c_str(), &end);

    // The end pointer catches trailing text: '0.5x' stops at the x and is refused. errno catches
    // values out of double's range such as '1e999', and isfinite catches 'inf' and 'nan', which
    // strtod accepts as words.
    if (end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (value))
        return {};

    return (float) value;
}

/** The writer for a file extension (with its dot, any case), or nullptr when there is none. */
std::unique_ptr<juce::AudioFormat> formatForExtension (const juce::String& extension)
{
    // Serves two purposes: runRender calls it only to learn whether an extension can be written,
    // and each worker calls it to get its own writer. An empty extension gives nullptr as well.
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
    // The false makes the stream write from the start of `bytes` instead of appending to what is
    // there.
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    // The writer takes over the stream only when it is created. If the format refuses this rate,
    // channel count or depth, the result is null and the unique_ptr above still frees the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                             (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    // The result is kept in a variable because the writer has to be destroyed before the size of
    // `bytes` means anything.
    const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset(); // completes the header; the stream hands its bytes to `bytes`
    return written && bytes.getSize() > 0;
}

/** What analyse reads from a written file: the pitch of the decoded bytes. */
PitchInfo pitchOfEncoded (juce::AudioFormat& format, const juce::MemoryBlock& bytes)
{
    // The stream refers to `bytes` without copying them, so they must outlive the reader. The
    // final true has the stream deleted if no reader can be made from it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));

    // AudioBuffer counts samples in int, so a longer file cannot be loaded whole. Every early
    // return gives a default PitchInfo, the same answer as for a kick without a pitch.
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return {};

    juce::AudioBuffer<float> audio (juce::jmax (1, (int) reader->numChannels), (int) reader->lengthInSamples);

    if (! reader->read (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, audio.getNumSamples()))
        return {};

    return detectPitch (audio, reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0);
}

/** "A1 +12.3 cents (55.39 Hz)", the pitch as analyse shows it. */
juce::String describePitch (const PitchInfo& pitch)
{
    // The plus sign is added by hand, since a number carries only its minus.
    return pitchText (pitch) + " " + (pitch.cents >= 0.0f ? "+" : "") + juce::String (pitch.cents, 1) + " cents ("
           + juce::String (pitch.hz, 2) + " Hz)";
}

// One kick and the file it becomes. runRender replaces `output` with the target of a link, if it
// is one, before any job runs.
struct Job
{
    KickPath kick;
    juce::File output;
    juce::String renamed; // why the output is not named after the kick alone, for its line
};

// The command line after parsing. `settings` holds only the controls that were given, so the
// others stay at the default of their parameter.
struct Request
{
    Arguments kicks; // the system's bytes
    juce::String output, format;
    std::vector<std::pair<const Control*, float>> settings;
    std::optional<TuneTarget> tuneTo;
    // Zero means --jobs was not given, and defaultJobs() is used instead.
    int jobs = 0;
    bool quiet = false;
    bool recursive = false;
};

/** What one kick's render has to say, printed in the order of the kicks. */
struct Outcome
{
    juce::StringArray failures, warnings; // for stderr
    juce::String written;                 // the line for stdout, when a file was written
    bool discarded = false;               // not written: the run was interrupted
};

/** What every kick's render shares, read only. */
struct RenderPlan
{
    OfflineRenderSettings settings;
    juce::String extension; // the format of every file written
    std::optional<TuneTarget> tuneTo;
};

/** Each thread's own readers and writer. */
struct RenderWorker
{
    RenderWorker() { registerKickFormats (formats); }

    juce::AudioFormatManager formats;
    // Empty at first: runInOrder default-constructs the worker, and the extension is known only
    // from the plan. renderOne fills it on the thread's first kick and reuses it for the later
    // ones.
    std::unique_ptr<juce::AudioFormat> format;
};

/** The file's bytes and what they hold. */
struct Encoded
{
    juce::MemoryBlock bytes;
    int numChannels = 0, numSamples = 0;
    double sampleRate = 0.0;
    juce::int64 atFullScale = 0; // samples the soft clip pushed all the way to +-1
};

/** Samples that the 24-bit file holds at full scale (its largest or smallest code), found as
    JUCE's writers find the code: a 32-bit integer rounded from the float, then its top 24 bits.
    The soft clip approaches +-1 and gets that close only when driven far. */
juce::int64 samplesAtFullScale (const juce::AudioBuffer<float>& audio)
{
    // The argument is a double so that the product keeps all 32 bits; in float, values near 1
    // would round up past the largest int. The ends are tested first because converting a number
    // beyond int is undefined. For example 0.5 becomes 1073741824, and shifted down by 8 bits
    // 4194304; 1.0 becomes 2147483647 and then 8388607.
    const auto codeOf = [] (double sample) {
        const auto wide = sample <= -1.0  ? std::numeric_limits<int>::min()
                          : sample >= 1.0 ? std::numeric_limits<int>::max()
                                          : juce::roundToInt (std::numeric_limits<int>::max() * sample);
        return wide >> 8;
    };

    juce::int64 count = 0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* samples = audio.getReadPointer (c);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // Channels are counted separately, so a stereo frame at full scale on both sides adds
            // two.
            const auto code = codeOf (samples[i]);
            count += code == 8388607 || code == -8388608 ? 1 : 0;
        }
    }

    return count;
}

// Takes one kick from file to file. It runs on a worker thread and changes only its own worker,
// its Outcome and the disk, so it needs no lock. Every return leaves exactly one result:
// discarded, a failure, or the written line, and the delivering code relies on that to count kicks
// and choose the exit code. Warnings may accompany a written file.
Outcome renderOne (const Job& job, const RenderPlan& plan, RenderWorker& worker)
{
    Outcome outcome;
    const auto kickName = quoted (job.kick.shown);

    // runInOrder still goes through its whole list after an interrupt. Returning here before
    // decoding makes the remaining kicks cost next to nothing, so the run ends soon.
    if (interruptingSignal() != 0)
    {
        outcome.discarded = true;
        return outcome;
    }

    if (worker.format == nullptr)
        worker.format = formatForExtension (plan.extension);

    auto& format = *worker.format;

    // Used twice: for the reason decoding failed, and later for the reason tuneKick produced
    // nothing.
    juce::String why;
    const auto kick = decodeKick (worker.formats, job.kick, &why);

    if (kick == nullptr)
    {
        outcome.failures.add ("cannot read kick " + kickName + ": " + (why.isNotEmpty() ? why : juce::String ("not decodable")));
        return outcome;
    }

    // Rendered and encoded as it will be written; false when it cannot be.
    const auto makeFile = [&] (const LoadedSample& source, Encoded& result) {
        juce::AudioBuffer<float> rendered;
        juce::String whyNot;

        // The render also sets result.sampleRate, which encode and the printed line use below.
        if (! renderKickOffline (source, plan.settings, rendered, result.sampleRate, &whyNot))
        {
            outcome.failures.add ("cannot render " + kickName + ": " + whyNot);
            return false;
        }

        result.numChannels = rendered.getNumChannels();
        result.numSamples = rendered.getNumSamples();
        result.atFullScale = samplesAtFullScale (rendered);
        // The same Encoded serves one tuning try after another and may still hold the bytes of an
        // earlier one.
        result.bytes.reset();

        if (! encode (format, rendered, result.sampleRate, result.bytes))
        {
            outcome.failures.add ("cannot write " + quoted (job.output.getFullPathName()) + ": " + format.getFormatName()
                                  + " cannot hold this kick (" + juce::String (result.sampleRate) + " Hz, "
                                  + juce::String (rendered.getNumChannels()) + " channels)");
            return false;
        }

        return true;
    };

    // What will be written in the end. Without tuning makeFile fills it directly; with tuning it
    // holds the closest candidate so far.
    Encoded file;
    juce::String tuning;

    if (plan.tuneTo.has_value())
    {
        const auto pitch = detectPitch (kick->buffer, kick->sampleRate);

        // An unsteady pitch ("~") is tuned too: it is its steadiest stretch's, as the window shows.
        if (! pitch.valid)
        {
            outcome.failures.add ("cannot tune " + kickName + ": it has no pitch between 30 and 160 Hz (analyse shows --)");
            return outcome;
        }

        // For a note with its octave the pitch makes no difference; for a pitch class alone it
        // decides which octave this kick goes to, so kicks in one run may land on different notes.
        const auto note = plan.tuneTo->noteFor (pitch.hz);
        const auto targetHz = frequencyOfNote (note);
        // Positive when the kick has to go up. From 31.20 Hz to F1, 43.65 Hz, the ratio is 1.399
        // and the shift about 5.8 semitones.
        const auto shift = semitonesBetween (pitch.hz, targetHz);

        // Exactly 12 semitones is still allowed, so the plain ratio given to tuneKick lies between
        // one half and two.
        if (std::abs (shift) > 12.0)
        {
            outcome.failures.add ("cannot tune " + kickName + ": from " + describePitch (pitch) + " to " + noteName (note)
                                  + " is " + juce::String (std::abs (shift), 1) + " semitones " + (shift > 0.0 ? "up" : "down")
                                  + "; tuning moves a kick 12 semitones at most");
            return outcome;
        }

        // The latest try. It is kept apart from `file` so that a worse try cannot replace a better
        // one.
        Encoded candidate;
        bool unwritable = false;

        // Each try is rendered with the shaping controls and encoded, then decoded again and
        // measured, so the reading belongs to the finished file and not to the bare resampled
        // kick. When a try is the closest so far, the swap moves it into `file` without copying
        // and leaves the older buffers to be refilled.
        const auto result = tuneKick (
            *kick, pitch.hz, targetHz,
            [&] (const LoadedSample& tuned) {
                // Once a try could not be made, later calls return at once without a pitch. This
                // keeps the failure from being added to the outcome again on each pass.
                if (unwritable || ! makeFile (tuned, candidate))
                {
                    unwritable = true;
                    return PitchInfo {};
                }

                return pitchOfEncoded (format, candidate.bytes);
            },
            [&] { std::swap (file, candidate); },
            why);

        // Tested before the empty-file case because makeFile has already added the reason. An
        // earlier try that did succeed is dropped too.
        if (unwritable)
            return outcome;

        // Still zero when no candidate was kept, as when the kick could not be resampled; `why`
        // then holds tuneKick's reason.
        if (file.numSamples == 0)
        {
            outcome.failures.add ("cannot tune " + kickName + ": " + why);
            return outcome;
        }

        // Begins with a comma because it is appended to the line about the written file.
        tuning = ", " + describeTuning (pitch, noteName (note), result);

        if (const auto warning = tuningWarning (kickName, noteName (note), pitch, result); warning.isNotEmpty())
            outcome.warnings.add (warning);
    }
    else if (! makeFile (*kick, file))
    {
        return outcome;
    }

    // The last moment to drop it: once the write has begun, it is finished (or removed) whole.
    if (interruptingSignal() != 0)
    {
        outcome.discarded = true;
        return outcome;
    }

    // A kick from a sub-folder goes into the same sub-folder of the output, made when needed; any
    // other output goes into a folder that must exist.
    if (const auto failed = job.kick.folder.isEmpty() ? juce::String() : makeFolder (job.output.getParentDirectory());
        failed.isNotEmpty())
    {
        outcome.failures.add ("cannot write " + quoted (job.output.getFullPathName()) + ": " + failed);
        return outcome;
    }

    // An empty string means success. The bytes are complete in memory by now, so neither rendering
    // nor encoding can fail once the output is touched.
    if (const auto failed = writeFileAtomically (job.output, file.bytes.getData(), file.bytes.getSize()); failed.isNotEmpty())
    {
        outcome.failures.add ("cannot write " + quoted (job.output.getFullPathName()) + ": " + failed);
        return outcome;
    }

    // As sox does: a file that clipped is still written, and the count is said.
    if (file.atFullScale > 0)
        outcome.warnings.add ("warning: " + quoted (job.output.getFullPathName()) + " clipped: " + juce::String (file.atFullScale)
                              + (file.atFullScale == 1 ? " sample" : " samples") + " at full scale; lower --output-db");

    // Gives a line such as 'OUT.wav: 2 channels, 44100 samples at 44100 Hz, 24-bit WAV'. The
    // format's name is cut at its first space, which turns 'WAV file' into 'WAV'.
    std::ostringstream line;
    line << job.output.getFullPathName() << ": " << file.numChannels << " channel" << (file.numChannels == 1 ? "" : "s")
         << ", " << file.numSamples << " samples at " << file.sampleRate << " Hz, 24-bit "
         << format.getFormatName().upToFirstOccurrenceOf (" ", false, false) << tuning;
    outcome.written = line.str();
    outcome.written << job.renamed;
    return outcome;
}
} // namespace

// Returns the exit code of the process. The order matters: all usage errors are returned before
// runInOrder starts, so bad usage leaves no file behind. A folder that cannot be read or holds no
// kicks is not a usage error; it is reported, the remaining kicks are rendered, and the result is
// 1.
int runRender (const Arguments& args)
{
    Request request;
    bool help = false;
    std::string outputText, formatText, tuneText, jobsText;
    // Sized once and not resized afterwards, because the parser keeps references to these elements
    // until it has run.
    std::vector<std::string> values (std::size (controls));
    Arguments given;

    const auto parser = makeParser ("render");
    auto* outputOption = parser->add_option ("-o,--output", outputText);
    auto* formatOption = parser->add_option ("--format", formatText);
    std::vector<CLI::Option*> controlOptions;

    for (size_t i = 0; i < std::size (controls); ++i)
        controlOptions.push_back (parser->add_option (controls[i].option, values[i]));

    auto* tuneOption = parser->add_option ("--tune-to", tuneText);
    auto* jobsOption = parser->add_option ("-j,--jobs", jobsText);
    parser->add_flag ("--quiet", request.quiet);
    parser->add_flag ("-r,--recursive", request.recursive);
    parser->add_flag ("-h,--help", help);
    parser->add_option ("KICK", given);

    if (const auto wrong = parseArguments (*parser, args); wrong.isNotEmpty())
        return usageError (wrong);

    // Answered before the checks below, so --help works without a kick or an output.
    if (help)
    {
        printRenderUsage (std::cout);
        return 0;
    }

    // The count tells an option given with an empty value, such as '--output=', from one not given
    // at all, which gets its own message further down.
    if (outputOption->count() > 0 && outputText.empty())
        return usageError ("--output needs a value");

    if (formatOption->count() > 0 && formatText.empty())
        return usageError ("--format needs a value");

    request.output = textOf (outputText);
    request.format = textOf (formatText);

    if (tuneOption->count() > 0)
    {
        request.tuneTo = TuneTarget::parse (textOf (tuneText));

        if (! request.tuneTo.has_value())
            return usageError ("--tune-to wants " + TuneTarget::accepted() + ", not " + quoted (textOf (tuneText)));
    }

    if (jobsOption->count() > 0)
    {
        const auto parsed = parseJobs (textOf (jobsText));

        if (! parsed.has_value())
            return usageError ("--jobs wants " + jobsAccepted() + ", not " + quoted (textOf (jobsText)));

        request.jobs = *parsed;
    }

    // Options that were not given are skipped here; an empty text would otherwise be refused as
    // not a number.
    for (size_t i = 0; i < std::size (controls); ++i)
    {
        if (controlOptions[i]->count() == 0)
            continue;

        const auto number = parseNumber (textOf (values[i]));

        if (! number.has_value())
            return usageError (juce::String (controls[i].option) + " wants a number, not " + quoted (textOf (values[i])));

        request.settings.emplace_back (&controls[i], *number);
    }

    request.kicks = given;

    if (request.kicks.empty())
        return usageError ("no kick given");

    if (request.output.isEmpty())
        return usageError ("no output given (-o OUT.wav, or -o FOLDER for several kicks)");

    // The instrument's parameters alone, not a processor: a render reads and starts nothing of
    // the instrument's (favourites, preferences, the key cache), only the files it is given.
    const auto parameters = makeInstrumentParameters();
    // An id passed here must be one that makeInstrumentParameters creates. The assertion checks
    // this in debug builds only, and the next line dereferences the result either way.
    const auto parameterFor = [&parameters] (const char* id) -> juce::AudioParameterFloat& {
        const auto found = std::find_if (parameters.begin(), parameters.end(), [id] (const auto& p) { return p->paramID == id; });
        jassert (found != parameters.end());
        return **found;
    };

    // Every value is checked against its parameter's own range before anything is read or
    // written, and refused rather than clamped: a typo must not quietly render something else.
    for (const auto& [control, value] : request.settings)
    {
        const auto& range = parameterFor (control->parameterId).range;

        // Both ends are allowed: --output-db accepts -60 and 12 and refuses 12.1.
        if (value < range.start || value > range.end)
            return usageError (juce::String (control->option) + " " + juce::String (value) + " is out of range ("
                               + juce::String (range.start) + " to " + juce::String (range.end) + ")");
    }

    // The values as the instrument holds them, stored and read back as its audio thread reads
    // them (OUTPUT snaps to its 0.1 dB steps), once for every kick.
    for (const auto& [control, value] : request.settings)
    {
        // Has to come after the range check, because the conversion to 0 to 1 clamps and would
        // hide a value that is out of range.
        auto& parameter = parameterFor (control->parameterId);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    RenderPlan plan;
    const auto valueOf = [&parameterFor] (const char* id) {
        // Read through the base class, where getValue is public; AudioParameterFloat makes it
        // private.
        const juce::RangedAudioParameter& parameter = parameterFor (id);
        return parameter.convertFrom0to1 (parameter.getValue());
    };
    // The values are matched by position, so their order has to follow the fields of
    // OfflineRenderSettings.
    plan.settings = { valueOf (ParameterIds::transientAmount), valueOf (ParameterIds::punchAmount),
                      valueOf (ParameterIds::lengthAmount), valueOf (ParameterIds::toneAmount),
                      valueOf (ParameterIds::outputGainDb) };
    plan.tuneTo = request.tuneTo;

    // The kicks: files as given, folders as their kick files.
    const auto here = juce::File::getCurrentWorkingDirectory();
    std::vector<KickPath> kicks;
    // An absolute path given with -o replaces the working folder here; a relative one is added to
    // it.
    const auto output = here.getChildFile (request.output);

    // An existing folder takes one kick as it takes several, so a shell pattern that happens to
    // match one file works as well as one that matches many.
    bool several = request.kicks.size() > 1 || output.isDirectory();
    bool allWritten = true;

    for (const auto& path : request.kicks)
    {
        if (! isFolder (path))
        {
            kicks.push_back (namedKick (path)); // a missing file is reported when it is read
            continue;
        }

        // A folder counts as several kicks even when it holds just one, so the output must then be
        // a folder too.
        several = true;
        // Remembered to see whether this folder added anything, since `kicks` also holds those of
        // earlier arguments.
        const auto before = kicks.size();
        std::vector<UnreadFolder> unread;
        collectKicks (path, request.recursive, kicks, unread);

        // Kicks that were never seen are not written: no success.
        for (const auto& folder : unread)
        {
            reportFailure ("cannot read the folder " + quoted (folder.shown) + ": " + folder.why);
            allWritten = false;
        }

        // Kept quiet when something was unread, because that has been reported already. If no
        // argument yields a kick, the job list stays empty, nothing runs and the exit code is 1.
        if (kicks.size() == before && unread.empty())
        {
            reportFailure ("no kick files in " + quoted (readableFileName (path))
                           + (request.recursive ? juce::String() : juce::String (" (sub-folders are not read)")));
            allWritten = false;
        }
    }

    // Where each goes. Every check is made before the first file is written.
    std::vector<Job> jobs;

    if (several)
    {
        if (! output.isDirectory())
            return usageError ("several kicks are written into a folder, and " + quoted (request.output)
                               + " is not an existing folder");

        // The dot is added here, so a format typed as '.wav' becomes '..wav' and is refused below.
        // Lower case also goes into the file names: --format WAV writes .wav files.
        plan.extension = "." + (request.format.isEmpty() ? juce::String ("wav") : request.format.toLowerCase());

        if (formatForExtension (plan.extension) == nullptr)
            return usageError ("--format wants wav, aif, aiff or flac, not " + quoted (request.format));

        // Maps each output path already given out to the kick that took it. The pointers refer
        // into `kicks`, which must not grow from here on.
        std::map<juce::String, const KickPath*> claimed;
        // Where the disk ignores case, "Kick.wav" and "kick.wav" are one file.
        const auto nameOf = [] (const juce::File& file) {
            return juce::File::areFileNamesCaseSensitive() ? file.getFullPathName() : file.getFullPathName().toLowerCase();
        };

        for (const auto& kick : kicks)
        {
            const auto stem = output.getChildFile (kick.fileName).getFileNameWithoutExtension();
            // The kick's sub-folder is part of the path, so kicks of the same name in different
            // sub-folders do not collide.
            const auto plain = output.getChildFile (kick.folder).getChildFile (stem + plan.extension);
            auto target = plain;

            // Both are written: the later one under a name that says which kick it came from.
            if (const auto taken = claimed.find (nameOf (plain)); taken != claimed.end())
            {
                // With bd.wav and bd.flac given in that order, the first takes 'bd.wav' and the
                // second becomes 'bd (from bd.flac).wav'. If that is taken as well, the loop goes
                // on to 'bd (from bd.flac, 2).wav' and counts up until a name is free.
                const auto from = stem + " (from " + kick.fileName;

                for (int n = 1; n == 1 || claimed.count (nameOf (target)) > 0; ++n)
                    target = plain.getSiblingFile (from + (n > 1 ? ", " + juce::String (n) : juce::String()) + ")" + plan.extension);
            }

            // Names made by renaming are claimed too, so a later kick whose plain name equals one
            // of them is renamed in turn.
            claimed.emplace (nameOf (target), &kick);
            // The lookup cannot insert an empty entry: the target differs from the plain name only
            // when the plain name was found claimed.
            const auto renamed = target == plain ? juce::String()
                                                 : " (renamed: " + quoted (plain.getFileName()) + " is the render of "
                                                       + quoted (claimed[nameOf (plain)]->shown) + ")";
            jobs.push_back ({ kick, target, renamed });
        }
    }
    else
    {
        if (request.format.isNotEmpty())
            return usageError ("--format is for a folder; a file's format comes from its extension");

        plan.extension = output.getFileExtension();

        if (formatForExtension (plan.extension) == nullptr)
            return usageError ("cannot write " + quoted (request.output) + ": its extension names no format duvo-cli writes ("
                               + writableExtensions + ")");

        // There is exactly one kick here: `several` is false only for a single argument that is
        // not a folder, and that was added as it stood.
        jobs.push_back ({ kicks.front(), output, {} });
    }

    for (auto& job : jobs)
    {
        const auto link = job.output;
        // The link is followed first, so the comparison below and the later write both concern the
        // file it leads to.
        job.output = resolveOutputTarget (link);

        if (job.output == juce::File())
            return usageError (quoted (link.getFullPathName()) + " is a link to a path that is not UTF-8 text: choose another output");

        // Each output is compared with all kicks, not only its own. Rendering bd.aif and bd.wav
        // into their own folder would have the first one's output, bd.wav, replace the second
        // kick, possibly before it was read.
        for (const auto& kick : kicks)
            if (isSameFile (job.output.getFullPathName().toStdString(), kick.path))
                return usageError (quoted (job.output.getFullPathName()) + " is the kick " + quoted (kick.shown)
                                   + " itself: choose another output");
    }

    ProgressLine progress ("rendered", (int) jobs.size(), request.quiet);
    int written = 0;
    // From here on interruptingSignal reports a signal, which renderOne uses to drop kicks and the
    // end of this function to choose the exit code.
    catchInterrupts();

    runInOrder<RenderWorker, Outcome> (
        (int) jobs.size(), request.jobs > 0 ? request.jobs : defaultJobs(),
        [&] (RenderWorker& worker, int index) {
            // An exception leaving a worker thread would end the whole process. Caught here, a
            // kick too large for memory becomes an ordinary failure and the others go on.
            try
            {
                return renderOne (jobs[(size_t) index], plan, worker);
            }
            catch (const std::bad_alloc&)
            {
                Outcome outcome;
                outcome.failures.add ("cannot render " + quoted (jobs[(size_t) index].kick.shown)
                                      + ": too large to hold in memory");
                return outcome;
            }
        },
        [&] (int index, Outcome outcome) {
            // Neither counted nor reported kick by kick: the interrupt message after the run
            // speaks for all of them. This function runs on the calling thread, so `written`,
            // `allWritten` and the progress line need no lock.
            if (outcome.discarded)
                return;

            if (! outcome.failures.isEmpty() || ! outcome.warnings.isEmpty())
                progress.beforeStderr();

            for (const auto& failure : outcome.failures)
                reportFailure (failure);

            for (const auto& warning : outcome.warnings)
                reportFailure (warning);

            // A warning alone does not change the exit code: the file was written, and only a kick
            // without one clears `allWritten`.
            if (outcome.written.isNotEmpty())
            {
                progress.beforeStdout();
                std::cout << outcome.written.toStdString() << std::endl;
                ++written;
            }
            else
            {
                allWritten = false;
            }

            // Results arrive in order, so index + 1 is the number of kicks dealt with, failed ones
            // included.
            progress.update (index + 1);
        });

    progress.finish();

    // A signal outranks failures and is reported even if every kick had been written by the time
    // it came.
    if (const auto signal = interruptingSignal(); signal != 0)
    {
        std::cerr << "duvo-cli render: interrupted; " << written << " of " << jobs.size()
                  << (jobs.size() == 1 ? " kick" : " kicks") << " written, the others discarded" << std::endl;
        return exitCodeForSignal (signal);
    }

    return allWritten ? 0 : 1;
}
