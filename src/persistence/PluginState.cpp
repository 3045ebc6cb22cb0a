#include "persistence/PluginState.h"

#include "engine/ApproximatelyEqual.h"
#include "engine/LengthCurve.h"
#include "engine/ParameterIds.h"
#include "persistence/OutsideXml.h"
#include "persistence/StrictNumber.h"
#include "platform/StrictUtf8.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" as little-endian bytes, JUCE's binary XML tag
constexpr int stateHeaderSize = 8;              // magic and text length

constexpr std::string_view samplePathAttributeName = "samplePath";
const juce::Identifier samplePathAttribute (samplePathAttributeName.data());
const juce::Identifier uiScaleAttribute ("uiScale");
const juce::Identifier uiDarkModeAttribute ("uiDarkMode");
const juce::Identifier lengthCurveAttribute ("lengthCurve");
const juce::Identifier valueAttribute ("value");

juce::uint32 readLittleEndian32 (const juce::uint8* bytes) noexcept
{
    return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16)
           | ((juce::uint32) bytes[3] << 24);
}

/** The LENGTH knob-to-factor mapping of curve 1 or 2, as states of that version stored it. */
double oldLengthFactor (int version, double knob) noexcept
{
    if (version == 2)
    {
        const double width = 1.0 - 0.9; // 0.09999999999999998, exactly as version 2 computed it

        if (knob <= 0.9)
            return std::pow (2.0, (knob - 0.9) * 5.0 / 0.9);

        return 1.0 / std::max (1.0 - (knob - 0.9) / width, 0.0001);
    }

    return knob / std::max (1.0 - knob, 0.0001);
}

float toFloatScale (double value) noexcept
{
    // Keeps absurd stored numbers inside float range before narrowing; they snap to 1.0 anyway.
    return (float) juce::jlimit (-1.0e6, 1.0e6, value);
}

/** JUCE's parameter tree reads "value" from every child whose "id" names a parameter, whatever its
    tag, and converts the text itself. Only a strict, finite number may reach it: any other text
    would overflow its reader or arrive on the audio thread as NaN. Without its value the
    parameter takes its default. A duplicate attribute moves up when the first goes, and a
    "base64:value" would give the tree binary data in place of the value, so both are checked. */
void dropUnreadableValues (juce::XmlElement& stateRoot)
{
    for (auto* child : stateRoot.getChildIterator())
    {
        while (child->hasAttribute (valueAttribute) && ! readStrictNumber (child->getStringAttribute (valueAttribute)))
            child->removeAttribute (valueAttribute);

        while (child->hasAttribute ("base64:value"))
            child->removeAttribute ("base64:value");
    }
}

/** JUCE's parameter tree writes a parameter's value only once it has changed, so a parameter
    that a restored state lacked (re-created without a value) would be saved without one, and the
    next restore would depend on whatever default that version has. Every child gets its value. */
void writeEveryParameterValue (juce::XmlElement& stateRoot, const StateSnapshot& values)
{
    const std::pair<const char*, float> parameterValues[] = {
        { ParameterIds::transientAmount, values.transient },
        { ParameterIds::punchAmount, values.punch },
        { ParameterIds::lengthAmount, values.length },
        { ParameterIds::toneAmount, values.tone },
        { ParameterIds::outputGainDb, values.output },
    };

    for (const auto& [id, value] : parameterValues)
    {
        auto* child = stateRoot.getChildByAttribute ("id", id);

        if (child == nullptr)
        {
            child = stateRoot.createNewChildElement ("PARAM");
            child->setAttribute ("id", id);
        }

        child->setAttribute (valueAttribute, (double) value);
    }
}

/** `text` with every samplePath value in the root's opening tag that is not strict UTF-8
    emptied: such bytes may not become a juce::String, and the kick they name is lost anyway,
    while the rest of the project's state still applies. Anything else that is not strict
    UTF-8 stays, so the parser refuses the whole text. */
std::string withUnreadableKickPathsEmptied (std::string_view text)
{
    std::string result (text);
    const auto tag = rootStartTag (text);

    if (tag.empty())
        return result;

    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto tagStart = (size_t) (tag.data() - text.data());
    std::vector<std::pair<size_t, size_t>> emptied; // offsets and lengths in `text`, in order
    size_t i = 1;                                   // past the '<'

    while (i < tag.size() && ! isSpace (tag[i]) && tag[i] != '/' && tag[i] != '>')
        ++i;

    for (;;)
    {
        while (i < tag.size() && isSpace (tag[i]))
            ++i;

        const auto nameStart = i;

        while (i < tag.size() && ! isSpace (tag[i]) && tag[i] != '=' && tag[i] != '/' && tag[i] != '>')
            ++i;

        const auto name = tag.substr (nameStart, i - nameStart);

        while (i < tag.size() && isSpace (tag[i]))
            ++i;

        if (name.empty() || i >= tag.size() || tag[i] != '=')
            break;

        ++i;

        while (i < tag.size() && isSpace (tag[i]))
            ++i;

        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            break;

        const auto valueStart = i + 1;
        const auto valueEnd = tag.find (tag[i], valueStart);

        if (valueEnd == std::string_view::npos)
            break;

        if (name == samplePathAttributeName && ! isStrictUtf8 (tag.substr (valueStart, valueEnd - valueStart)))
            emptied.emplace_back (tagStart + valueStart, valueEnd - valueStart);

        i = valueEnd + 1;
    }

    for (auto span = emptied.rbegin(); span != emptied.rend(); ++span)
        result.erase (span->first, span->second);

    return result;
}
} // namespace

//==============================================================================
float snapUiScale (float requested) noexcept
{
    if (approximatelyEqual (requested, 0.75f) || approximatelyEqual (requested, 1.0f))
        return requested;

    return 1.0f;
}

void migrateLengthCurve (juce::XmlElement& stateRoot)
{
    const auto version = readStrictInteger (stateRoot.getStringAttribute (lengthCurveAttribute)).value_or (1);

    if (version >= currentLengthCurveVersion)
        return;

    for (auto* child : stateRoot.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM")
            || child->getStringAttribute ("id") != ParameterIds::lengthAmount)
            continue;

        // A value that is not a strict number counts as missing.
        const auto read = readStrictNumber (child->getStringAttribute (valueAttribute)).value_or (1.0);
        const auto stored = (float) juce::jlimit (-1.0, 2.0, read);
        const auto knob = stored > 0.0f ? std::min (stored, 1.0f) : 0.0f;

        const auto converted = knob >= lengthEnvelopeOffKnob
                                   ? 1.0f
                                   : knobForLengthFactor (oldLengthFactor (version, (double) knob));

        child->setAttribute (valueAttribute, (double) converted);
    }
}

std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateHeaderSize)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (readLittleEndian32 (bytes) != stateMagic)
        return {};

    // The length is read as a signed number, so a huge one counts as negative and is refused.
    const auto storedLength = (juce::int32) readLittleEndian32 (bytes + 4);

    if (storedLength <= 0)
        return {};

    const auto* text = reinterpret_cast<const char*> (bytes + stateHeaderSize);
    auto textLength = (size_t) std::min (storedLength, sizeInBytes - stateHeaderSize);

    // The wrapper's own zero byte, and any padding after it, are inside the text when the count
    // reaches past them; a zero byte with text after it makes the block unreadable.
    while (textLength > 0 && text[textLength - 1] == '\0')
        --textLength;

    // JUCE's parser accepts a text that stops inside the root's opening tag as a root without
    // children; restoring that would reset every knob. Our text always ends with a tag.
    const auto lastNonSpace = std::string_view (text, textLength).find_last_not_of (" \t\r\n");

    if (lastNonSpace == std::string_view::npos || text[lastNonSpace] != '>')
        return {};

    const std::string_view whole (text, textLength);

    if (isStrictUtf8 (whole))
        return parseOutsideXml (text, textLength);

    const auto readable = withUnreadableKickPathsEmptied (whole);
    return parseOutsideXml (readable.data(), readable.size());
}

//==============================================================================
void encodeState (const SavedState& state, juce::MemoryBlock& destData)
{
    auto xml = state.parameterTree.createXml();

    if (xml == nullptr)
        return;

    writeEveryParameterValue (*xml, state.values);

    // A restored state leaves its own copies of these in the tree; the values in force win.
    for (const auto& name : { samplePathAttribute, uiScaleAttribute, uiDarkModeAttribute, lengthCurveAttribute })
        xml->removeAttribute (name);

    if (state.values.path.isNotEmpty())
        xml->setAttribute (samplePathAttribute, state.values.path);

    xml->setAttribute (uiScaleAttribute, (double) state.uiScale);
    xml->setAttribute (uiDarkModeAttribute, state.uiDarkMode ? 1 : 0);
    xml->setAttribute (lengthCurveAttribute, currentLengthCurveVersion);

    juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

std::optional<RestoredState> decodeState (const void* data, int sizeInBytes)
{
    auto xml = xmlFromStateBlock (data, sizeInBytes);

    if (xml == nullptr)
        return {};

    migrateLengthCurve (*xml);
    dropUnreadableValues (*xml);

    RestoredState state;
    state.parameterTree = juce::ValueTree::fromXml (*xml);

    // A scale or theme that is not a strict number (or, for the theme, a word such as "true")
    // counts as missing: the values in force stay.
    if (const auto scale = readStrictNumber (xml->getStringAttribute (uiScaleAttribute)))
        state.uiScale = snapUiScale (toFloatScale (*scale));

    state.uiDarkMode = readStrictFlag (xml->getStringAttribute (uiDarkModeAttribute));
    state.namesKick = xml->hasAttribute (samplePathAttribute);
    state.kickPath = xml->getStringAttribute (samplePathAttribute);
    return state;
}
