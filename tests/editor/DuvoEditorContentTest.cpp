#include "editor/DuvoEditorContent.h"

#include "editor/MainLayout.h"
#include "engine/ParameterIds.h"
#include "library/DragExport.h"
#include "library/Favourites.h"
#include "support/FavouritesLockHolder.h"
#include "support/KickFixtures.h"
#include "library/KickLibrary.h"
#include "platform/Trash.h"
#include "plugin/DuvoAudioProcessor.h"
#include "ui/Palette.h"
#include "support/MessagePump.h"
#include "support/WidgetTestSupport.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

namespace
{
// Sets the global theme flag for one scope and puts the earlier value back on exit, also when an
// ASSERT returns early. It changes only the flag, so applyTheme still has to be called on a
// content that already exists.
struct ThemeScope
{
    explicit ThemeScope (bool dark) : previous (qfx::darkTheme) { qfx::darkTheme = dark; }
    ~ThemeScope() { qfx::darkTheme = previous; }
    bool previous;
};

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

#define EXPECT_COLOUR_NEAR(image, x, y, expected, tolerance)                                    \
 EXPECT_PRED3 (near, (image).getPixelAt (x, y), expected, tolerance)                            \
     << "at " << (x) << ", " << (y) << ": " << (image).getPixelAt (x, y).toDisplayString (true) \
     << " wanted " << juce::Colour (expected).toDisplayString (true)

/** A processor, a content and a library of three factory kicks (and whatever user kicks a test
    adds in the private home's user folder). */
struct ContentFixture : ::testing::Test
{
    ContentFixture()
    {
        userKicksFolder().deleteRecursively();
        favouritesFile().deleteFile();

        for (const auto* name : { "Kick A.wav", "Kick B.wav", "Kick C.wav" })
            writeKick (factory.folder.getChildFile (name), 2000);

        content = std::make_unique<DuvoEditorContent> (processor.session());
        content->factoryFolder = factory.folder;
        content->startExternalDrag = [this] (const juce::File& f) { dragged.add (f); };
        content->refreshKickList();
        selectFactory ("Kick A.wav");
    }

    ~ContentFixture() override
    {
        // The content goes first, while the processor it refers to and the files it lists still
        // exist.
        content.reset();
        userKicksFolder().deleteRecursively();
        favouritesFile().deleteFile();
    }

    // Creates missing parent folders, which a name such as sub/Mine.WAV needs. The sample count
    // decides the file size, and the drop tests use that to make files of the same name differ. A
    // failed ASSERT here leaves only this helper; the calling test runs on.
    static void writeKick (const juce::File& file, int numSamples, double hz = 55.0)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (KickFixtures::writeWav (file, KickFixtures::sine (1, numSamples, 44100.0, hz), 44100.0));
    }

    juce::File factoryKick (const char* name) const { return factory.folder.getChildFile (name); }
    void selectFactory (const char* name) { content->selectKickByPath (factoryKick (name).getFullPathName()); }
    juce::String currentName() const { return juce::File (processor.session().kickPath()).getFileName(); }

    float plain (const char* id) const
    {
        auto* p = processor.parameters().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void setPlain (const char* id, float value)
    {
        auto* p = processor.parameters().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Renders at scale 1, so the pixel coordinates in the tests are the same as layout
    // coordinates.
    juce::Image snapshot()
    {
        return content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);
    }

    // Members are destroyed in reverse order, so the content must stay declared after the
    // processor it was built with, and the temporary folder outlives both.
    KickFixtures::TemporaryFolder factory;
    DuvoAudioProcessor processor;
    std::unique_ptr<DuvoEditorContent> content;
    juce::Array<juce::File> dragged;
};
} // namespace

//==============================================================================
TEST_F (ContentFixture, ChildrenAreStackedAsTheScreenNeeds)
{
    const auto& children = content->getChildren();
    ASSERT_EQ (children.size(), 28); // selector, label, 2 catchers, browser, 12 knob parts, waveform, slider, label, meter, gear, 4 buttons, settings, grain

    EXPECT_FALSE (children[0]->isVisible()); // the kick selector
    EXPECT_EQ (children[1], &content->getKickNameLabel());
    EXPECT_EQ (children[2], &content->getBrowserCatcher());
    EXPECT_EQ (children[3], &content->getFavouriteCatcher());
    EXPECT_EQ (children[4], &content->getBrowser());
    EXPECT_EQ (children[5], &content->getKnobSlider (0));
    EXPECT_EQ (children[14], &content->getKnobSlider (3));
    EXPECT_EQ (children[17], &content->getWaveform());
    EXPECT_EQ (children[18], &content->getOutputSlider());
    EXPECT_EQ (children[19], &content->getOutputValueLabel());
    EXPECT_EQ (children[21], &content->getGearButton());
    EXPECT_EQ (children[22], &content->getHeaderButton (0));
    EXPECT_EQ (children[25], &content->getHeaderButton (3));
    EXPECT_EQ (children[26], &content->getSettingsPanel());
    EXPECT_NE (dynamic_cast<GrainOverlay*> (children[27]), nullptr); // the grain on top of everything
    bool interceptsSelf = true, interceptsChildren = true;
    children[27]->getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (interceptsSelf);

    // Shown overlays come above the grain.
    content->toggleBrowser();
    EXPECT_EQ (children.getLast(), &content->getBrowser());
    content->getGearButton().triggerClick();
    testpump::forMs (20);
    EXPECT_EQ (children.getLast(), &content->getSettingsPanel());
    EXPECT_TRUE (content->getSettingsPanel().isVisible());
}

TEST_F (ContentFixture, LayoutPutsEveryChildInItsPlace)
{
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 400, 710));
    EXPECT_EQ (content->getKickNameLabel().getBounds(), juce::Rectangle<int> (107, 123, 186, 37));
    // The catcher starts with the name label but reaches 42 pixels further right, to x = 335, so
    // the bar beyond the name opens the browser too.
    EXPECT_EQ (content->getBrowserCatcher().getBounds(), juce::Rectangle<int> (107, 123, 228, 37));
    EXPECT_EQ (content->getFavouriteCatcher().getBounds(), juce::Rectangle<int> (69, 129, 25, 25));

    for (int i = 0; i < 4; ++i)
    {
        // Knob centres lie at 65, 155, 245 and 335. The value labels are as wide as the 90-pixel
        // spacing, so they touch without overlapping: 20 to 110, 110 to 200 and so on.
        const int cx = 65 + 90 * i;
        EXPECT_EQ (content->getKnobSlider (i).getBounds(), juce::Rectangle<int> (cx - 34, 212, 68, 68));
        EXPECT_EQ (content->getKnobValueLabel (i).getBounds(), juce::Rectangle<int> (cx - 45, 280, 90, 17));
        EXPECT_EQ (content->getHeaderButton (i).getBounds(), juce::Rectangle<int> (26 + 26 * i, 22, 20, 20));
    }

    EXPECT_EQ (content->getWaveform().getBounds(), juce::Rectangle<int> (78, 317, 244, 247));
    EXPECT_EQ (content->getOutputSlider().getBounds(), juce::Rectangle<int> (116, 596, 246, 20));
    EXPECT_EQ (content->getOutputValueLabel().getBounds(), juce::Rectangle<int> (35, 612, 62, 20));
    EXPECT_EQ (content->getGearButton().getBounds(), juce::Rectangle<int> (352, 22, 20, 20));
    EXPECT_EQ (content->getSettingsPanel().getBounds(), content->getLocalBounds());
    EXPECT_EQ (content->getBrowser().getBounds(), content->getLocalBounds());
}

TEST_F (ContentFixture, PaintsTheScreenInBothThemes)
{
    struct Expected
    {
        bool dark;
        juce::uint32 panel, outline, rule, separator, backgroundText;
    };

    for (const auto& e : { Expected { true, 0xff161513, 0xff433c34, 0xff2a2826, 0xff686561, 0xffb4ae9f },
                           Expected { false, 0xff20211d, 0xff3a3b35, 0xffa9a69c, 0xff646461, 0xff55534b } })
    {
        ThemeScope theme (e.dark);
        content->applyTheme();
        const auto image = snapshot();
        widgettest::saveSnapshot (image, juce::String ("content-") + widgettest::themeName (e.dark));

        // The grain overlay lies over everything at 12 %, so colours are checked within its reach.
        constexpr int grain = 5;
        EXPECT_COLOUR_NEAR (image, 100, 155, juce::Colour (e.panel), grain);   // chooser bar
        EXPECT_COLOUR_NEAR (image, 200, 123, juce::Colour (e.outline), grain); // its outline
        EXPECT_COLOUR_NEAR (image, 60, 642, juce::Colour (e.panel), grain);    // footer
        EXPECT_COLOUR_NEAR (image, 200, 583, juce::Colour (e.outline), grain); // footer outline
        // One-pixel lines on whole coordinates straddle two pixel rows: half the line over the
        // background in each.
        const auto halfLine = [&] (juce::uint32 line, int bx, int by) {
            return juce::Colour (line).interpolatedWith (image.getPixelAt (bx, by), 0.5f);
        };
        EXPECT_COLOUR_NEAR (image, 200, 117, halfLine (e.rule, 200, 112), grain); // header rule
        EXPECT_COLOUR_NEAR (image, 200, 116, halfLine (e.rule, 200, 112), grain);
        EXPECT_COLOUR_NEAR (image, 200, 656, halfLine (e.rule, 200, 662), grain);    // credits rule
        EXPECT_COLOUR_NEAR (image, 65, 140, halfLine (e.separator, 68, 156), grain); // arrow separators, on the bar
        EXPECT_COLOUR_NEAR (image, 334, 140, halfLine (e.separator, 332, 156), grain);
        EXPECT_COLOUR_NEAR (image, 102, 620, halfLine (e.separator, 105, 640), grain); // footer divider
        EXPECT_COLOUR_NEAR (image, 101, 620, halfLine (e.separator, 99, 640), grain);
        EXPECT_COLOUR_NEAR (image, 42, 141, qfx::palette::mutedText(), grain); // left arrow, idle, enabled

        // Screws: the slot line crosses the centre; the ring and gradient surround it.
        const auto slot = juce::Colour (e.dark ? 0x99e9dac2 : 0x99242420);
        const auto screwCentre = image.getPixelAt (16, 16);
        EXPECT_FALSE (near (screwCentre, image.getPixelAt (30, 30), 3));
        EXPECT_LT (std::abs (screwCentre.getBrightness() - slot.getBrightness()), 0.45f);
        EXPECT_FALSE (near (image.getPixelAt (384, 694), image.getPixelAt (370, 680), 3));

        // With the grain hidden, the free background is exactly the texture.
        auto& grainOverlay = *content->getChildren().getLast();
        grainOverlay.setVisible (false);
        const auto bare = snapshot();
        const auto texture = BackgroundTexture::generate (400, 710, qfx::palette::textureLow(), qfx::palette::textureHigh());
        for (const auto point : { juce::Point<int> (5, 400), juce::Point<int> (395, 300), juce::Point<int> (200, 303), juce::Point<int> (10, 660) })
            EXPECT_EQ (bare.getPixelAt (point.x, point.y), texture.getPixelAt (point.x, point.y)) << point.toString();

        // ... and the grain changes it only slightly.
        EXPECT_TRUE (near (image.getPixelAt (5, 400), texture.getPixelAt (5, 400), grain));
        grainOverlay.setVisible (true);
    }
}

TEST_F (ContentFixture, DropOverlayHidesTheToastWhileFilesHover)
{
    ThemeScope theme (true);
    content->applyTheme();
    const juce::Point<int> outline (105, 440), inside (110, 440), dropOutline (200, 8);
    // Tests the hue roughly, so blending and grain do not matter. The dark panel colour 0xff161513
    // has red only 3 above blue and does not count as orange.
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > c.getBlue() + 80; };
    const auto without = snapshot();

    content->showToast ("Nothing added");
    const auto toast = snapshot();
    EXPECT_TRUE (isOrange (toast.getPixelAt (outline.x, outline.y))) << toast.getPixelAt (outline.x, outline.y).toDisplayString (true);
    // Inside, the toast's 0xEB panel lies over whatever was there, the trigger circle included.
    EXPECT_COLOUR_NEAR (toast, inside.x, inside.y, juce::Colour (0xff161513).interpolatedWith (without.getPixelAt (inside.x, inside.y), 0x14 / 255.0f), 6);

    content->fileDragEnter ({ "/x/kick.wav" }, 10, 10);
    const auto dropWithToast = snapshot();
    EXPECT_TRUE (content->isDragHovering());
    EXPECT_TRUE (isOrange (dropWithToast.getPixelAt (dropOutline.x, dropOutline.y)));
    EXPECT_FALSE (isOrange (without.getPixelAt (dropOutline.x, dropOutline.y)));

    // While files hover, the screen is the same as without a toast.
    const auto toastText = content->getToastText();
    // An empty text removes the toast. The text was copied beforehand so that it can be shown
    // again below.
    content->showToast ({});
    const auto dropAlone = snapshot();
    for (const auto p : { outline, inside, juce::Point<int> (200, 440) })
        EXPECT_EQ (dropWithToast.getPixelAt (p.x, p.y), dropAlone.getPixelAt (p.x, p.y)) << p.toString();

    content->showToast (toastText);
    content->fileDragExit ({ "/x/kick.wav" });
    // Leaving without a drop must end the hover state but keep the toast.
    EXPECT_EQ (snapshot().getPixelAt (outline.x, outline.y), toast.getPixelAt (outline.x, outline.y)); // the toast is back
}

//==============================================================================
TEST_F (ContentFixture, ChoosingAndSteppingThroughKicks)
{
    EXPECT_EQ (currentName(), "Kick A.wav");
    EXPECT_EQ (content->getKickNameLabel().getText(), kickDisplayName (factoryKick ("Kick A.wav")));

    content->stepKick (1);
    EXPECT_EQ (currentName(), "Kick B.wav");
    content->stepKick (1);
    content->stepKick (1);
    EXPECT_EQ (currentName(), "Kick A.wav"); // wrapped past the end
    content->stepKick (-1);
    EXPECT_EQ (currentName(), "Kick C.wav"); // and below the start

    // Arrows are released on, wherever the press began.
    // Pressed on the logo, released on an arrow: the release decides.
    const auto click = [&] (juce::Point<int> at) {
        content->mouseUp (widgettest::mouseEvent (*content, at.toFloat(), { 200.0f, 50.0f }));
    };
    click ({ 40, 140 });
    EXPECT_EQ (currentName(), "Kick B.wav");
    click ({ 360, 140 });
    EXPECT_EQ (currentName(), "Kick C.wav");
    click ({ 200, 300 });
    EXPECT_EQ (currentName(), "Kick C.wav");
}

TEST_F (ContentFixture, ANewKickResetsTheShapingAndIsOneUndoStep)
{
    setPlain (ParameterIds::transientAmount, 0.8f);
    setPlain (ParameterIds::toneAmount, -0.4f);
    setPlain (ParameterIds::outputGainDb, -6.0f);

    content->getBrowser().onKickChosen (factoryKick ("Kick B.wav"));
    EXPECT_EQ (currentName(), "Kick B.wav");
    EXPECT_FLOAT_EQ (plain (ParameterIds::transientAmount), processor.parameters().getParameter (ParameterIds::transientAmount)->convertFrom0to1 (processor.parameters().getParameter (ParameterIds::transientAmount)->getDefaultValue()));
    EXPECT_NEAR (plain (ParameterIds::outputGainDb), -6.0f, 0.05f);
    EXPECT_EQ (content->getKnobValueLabel (3).getText(), DuvoEditorContent::knobValueText (3, plain (ParameterIds::toneAmount)));

    // Choosing the kick already loaded records nothing and resets nothing.
    setPlain (ParameterIds::punchAmount, 0.7f);
    const auto undoDepth = processor.session().undoHistory().size();
    content->getBrowser().onKickChosen (factoryKick ("Kick B.wav"));
    EXPECT_EQ (processor.session().undoHistory().size(), undoDepth);
    EXPECT_NEAR (plain (ParameterIds::punchAmount), 0.7f, 1e-4f);

    // Ctrl+Z brings back the previous kick and knobs together; Ctrl+Shift+Z and Ctrl+Y redo.
    setPlain (ParameterIds::punchAmount, 0.0f);
    EXPECT_TRUE (content->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_EQ (currentName(), "Kick A.wav");
    EXPECT_NEAR (plain (ParameterIds::transientAmount), 0.8f, 1e-4f);
    EXPECT_NEAR (plain (ParameterIds::toneAmount), -0.4f, 1e-4f);
    EXPECT_EQ (content->getKickNameLabel().getText(), kickDisplayName (factoryKick ("Kick A.wav")));
    EXPECT_TRUE (content->getHeaderButton (2).isEnabled());

    EXPECT_TRUE (content->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'Z')));
    EXPECT_EQ (currentName(), "Kick B.wav");
    content->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'));
    EXPECT_TRUE (content->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 'y')));
    EXPECT_EQ (currentName(), "Kick B.wav");
}

TEST_F (ContentFixture, KnobAndOutputGesturesRecordAnUndoPointFirst)
{
    auto& knob = content->getKnobSlider (1);
    const auto before = processor.session().undoHistory().size();
    const auto punchBefore = plain (ParameterIds::punchAmount);

    // The slider's drag start is raised before the value moves: the snapshot holds the old value.
    knob.onDragStart();
    knob.setValue (0.9, juce::sendNotificationSync);
    ASSERT_EQ (processor.session().undoHistory().size(), before + 1);
    EXPECT_NEAR (processor.session().undoHistory().back().punch, punchBefore, 1e-4f);
    EXPECT_EQ (content->getKnobValueLabel (1).getText(), "90%");

    auto& output = content->getOutputSlider();
    output.onDragStart();
    output.setValue (-59.95, juce::sendNotificationSync);
    EXPECT_EQ (processor.session().undoHistory().size(), before + 2);
    EXPECT_EQ (content->getOutputValueLabel().getText(), "-INF");

    // Nothing to undo is still a handled key, and the buttons follow the history.
    processor.session().undoHistory().clear();
    processor.session().redoHistory().clear();
    EXPECT_TRUE (content->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_FALSE (content->getHeaderButton (1).isEnabled());
    EXPECT_FALSE (content->getHeaderButton (2).isEnabled());
}

TEST_F (ContentFixture, ShiftDragsKnobsAndOutputFinelyAndNeverJumpsWhenShiftChanges)
{
    // Pointer steps from the press: how far it moves right (the press itself: from the knob's
    // centre or OUTPUT's thumb) and whether Shift is held. A drag moves the value by its pointer
    // travel, a tenth of it with Shift, counted from wherever Shift last changed.
    struct Step
    {
        float dx;
        bool shift;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "plain drag", { { 0, false }, { 40, false } } },
        { "Shift-drag", { { 0, true }, { 40, true } } },
        { "Shift pressed mid-drag", { { 0, false }, { 20, false }, { 0, true }, { 40, true } } },
        { "Shift released mid-drag", { { 0, true }, { 40, true }, { 0, false }, { 20, false } } },
        { "Shift press beside the thumb", { { 30, true }, { 40, true } } },
    };

    struct Control
    {
        const char* name;
        qfx::FineSlider& slider;
        bool isOutput;
    };
    for (const auto& control : { Control { "TRANSIENT", content->getKnobSlider (0), false },
                                 Control { "OUTPUT", content->getOutputSlider(), true } })
    {
        auto& slider = control.slider;
        // A plain drag over `extent` pixels crosses the whole range.
        const auto extent = control.isOutput ? slider.getPositionOfValue (slider.getMaximum()) - slider.getPositionOfValue (slider.getMinimum())
                                             : (float) slider.getMouseDragSensitivity();
        const auto tolerance = control.isOutput ? 0.051 : 1.0e-4; // OUTPUT snaps to 0.1 dB

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (control.name) + ", " + c.what);
            slider.setValue (slider.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
            processor.session().undoHistory().clear();
            const auto start = slider.getValue();
            const auto pressAt = control.isOutput ? juce::Point<float> (slider.getPositionOfValue (start), 10.0f)
                                                  : slider.getLocalBounds().getCentre().toFloat();
            auto pointer = pressAt;
            auto travel = 0.0f;

            for (size_t i = 0; i < c.steps.size(); ++i)
            {
                const auto& step = c.steps[i];
                pointer.x += step.dx;
                const auto keys = step.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
                const auto event = widgettest::mouseEvent (slider, pointer, pressAt, keys);

                if (i == 0)
                    slider.mouseDown (event);
                else
                {
                    travel += step.dx * (step.shift ? 0.1f : 1.0f);
                    slider.mouseDrag (event);
                }

                const auto expected = slider.proportionOfLengthToValue (0.5 + travel / extent);
                EXPECT_NEAR (slider.getValue(), expected, tolerance) << "after step " << i;
            }

            slider.mouseUp (widgettest::mouseEvent (slider, pointer, pressAt));

            // One undo point per drag, however often Shift changed, and it holds the start.
            ASSERT_EQ (processor.session().undoHistory().size(), 1u);
            processor.session().undo();
            EXPECT_NEAR (slider.getValue(), start, tolerance);
        }
    }
}

TEST_F (ContentFixture, QuickWheelNotchesOnOneControlAreOneUndoStep)
{
    // What happens, in order: a wheel notch on a control (0 to 3 the knobs, 4 OUTPUT) at a time
    // in ms, or something else that changes the history in between.
    enum Control
    {
        randomize = -1,
        undo = -2
    };
    struct Event
    {
        int control;
        int atMs;
    };
    struct Case
    {
        const char* what;
        std::vector<Event> events;
        size_t undoSteps;
    };
    const Case cases[] = {
        { "five quick notches", { { 1, 0 }, { 1, 80 }, { 1, 160 }, { 1, 240 }, { 1, 320 } }, 1 },
        { "a long turn, each notch soon after the last", { { 2, 0 }, { 2, 400 }, { 2, 800 }, { 2, 1200 } }, 1 },
        { "quick notches on OUTPUT", { { 4, 0 }, { 4, 100 }, { 4, 200 } }, 1 },
        { "two notches with a pause", { { 1, 0 }, { 1, 600 } }, 2 },
        { "another control in between", { { 1, 0 }, { 3, 50 }, { 1, 100 } }, 3 },
        { "randomize in between", { { 1, 0 }, { randomize, 40 }, { 1, 80 } }, 3 },
        { "an undo in between", { { 1, 0 }, { 1, 40 }, { undo, 60 }, { 1, 80 } }, 1 },
    };

    const auto controlSlider = [this] (int control) -> qfx::FineSlider& {
        return control == 4 ? content->getOutputSlider() : content->getKnobSlider (control);
    };
    const juce::MouseWheelDetails notch { 0.0f, 0.25f, false, false, false };
    auto caseStart = juce::Time::getCurrentTime();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.session().undoHistory().clear();
        processor.session().redoHistory().clear();
        std::array<double, 5> before {};
        for (int i = 0; i < 5; ++i)
        {
            controlSlider (i).setValue (controlSlider (i).proportionOfLengthToValue (0.5), juce::sendNotificationSync);
            before[(size_t) i] = controlSlider (i).getValue();
        }

        for (const auto& event : c.events)
        {
            if (event.control == randomize)
                processor.session().randomizeKnobs();
            else if (event.control == undo)
                processor.session().undo();
            else
            {
                auto& slider = controlSlider (event.control);
                const auto at = caseStart + juce::RelativeTime::milliseconds (event.atMs);
                const auto centre = slider.getLocalBounds().getCentre().toFloat();
                const juce::MouseEvent wheel (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                              juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                              juce::MouseInputSource::defaultTiltY, &slider, &slider, at, centre, at, 0, false);
                const auto value = slider.getValue();
                slider.mouseWheelMove (wheel, notch);
                ASSERT_NE (slider.getValue(), value) << "the notch at " << event.atMs << " ms did not turn the control";
            }
        }

        EXPECT_EQ (processor.session().undoHistory().size(), c.undoSteps);

        // As many undos as steps bring every control back: no notch was left without its step.
        for (size_t i = 0; i < c.undoSteps; ++i)
            processor.session().undo();

        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (controlSlider (i).getValue(), before[(size_t) i], 1.0e-4) << "control " << i;

        caseStart += juce::RelativeTime::seconds (60.0); // far from the last case's notches
    }
}

TEST_F (ContentFixture, ValueTexts)
{
    struct Case
    {
        int knob;
        double value;
        const char* text;
    };
    for (const auto& c : { Case { 0, 0.0, "0%" }, Case { 1, 0.456, "46%" }, Case { 2, 1.0, "100%" },
                           Case { 3, 0.0, "0" }, Case { 3, 0.25, "+25%" }, Case { 3, -0.4, "-40%" }, Case { 3, 0.004, "0" } })
        EXPECT_EQ (DuvoEditorContent::knobValueText (c.knob, c.value), c.text) << c.knob << " " << c.value;

    struct Db
    {
        double db;
        const char* text;
    };
    for (const auto& c : { Db { -60.0, "-INF" }, Db { -59.9, "-INF" }, Db { -59.8, "-59.8 dB" }, Db { 12.0, "12.0 dB" },
                           Db { -3.5, "-3.5 dB" }, Db { 0.0, "0.0 dB" } })
        EXPECT_EQ (DuvoEditorContent::outputValueText (c.db), c.text) << c.db;
}

TEST_F (ContentFixture, KeysStepCloseAndStayQuietWhileAskingToRemove)
{
    EXPECT_TRUE (content->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (currentName(), "Kick B.wav");
    EXPECT_TRUE (content->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (currentName(), "Kick A.wav");

    // Return without the browser and without Ctrl is not ours.
    EXPECT_FALSE (content->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    content->toggleBrowser();
    ASSERT_TRUE (content->getBrowser().isVisible());
    // With the browser open, the same key is taken and closes it.
    EXPECT_TRUE (content->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (content->getBrowser().isVisible());

    // The settings panel blocks the arrows.
    content->getSettingsPanel().setVisible (true);
    EXPECT_FALSE (content->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (currentName(), "Kick A.wav");
}

TEST_F (ContentFixture, HomeEndAndPageKeysMoveThroughTheOpenBrowser)
{
    for (int i = 1; i <= 27; ++i)
        writeKick (factory.folder.getChildFile ("Kick " + juce::String (i).paddedLeft ('0', 2) + ".wav"), 300);
    content->refreshKickList();
    auto& browser = content->getBrowser();

    // With the browser closed they are not the content's keys.
    EXPECT_FALSE (content->keyPressed (juce::KeyPress (juce::KeyPress::endKey)));

    content->toggleBrowser();
    const auto rows = browser.visibleEntries();
    ASSERT_EQ (rows.size(), 30u);

    // The list shows 12 whole rows: a page.
    struct Step
    {
        int key;
        size_t row;
    };
    for (const auto& step : { Step { juce::KeyPress::endKey, 29 }, Step { juce::KeyPress::pageUpKey, 17 },
                              Step { juce::KeyPress::pageUpKey, 5 }, Step { juce::KeyPress::pageUpKey, 0 },
                              Step { juce::KeyPress::pageDownKey, 12 }, Step { juce::KeyPress::pageDownKey, 24 },
                              Step { juce::KeyPress::pageDownKey, 29 }, Step { juce::KeyPress::homeKey, 0 } })
    {
        SCOPED_TRACE (juce::KeyPress (step.key).getTextDescription() + " to row " + juce::String ((int) step.row));
        const auto undoBefore = processor.session().undoHistory().size();
        EXPECT_TRUE (content->keyPressed (juce::KeyPress (step.key)));
        EXPECT_EQ (processor.session().kickPath(), rows[step.row]->path.getFullPathName());
        EXPECT_EQ (processor.session().undoHistory().size(), undoBefore + 1); // chosen as Up and Down choose
        EXPECT_TRUE (browser.getListArea().contains (browser.rowBounds ((int) step.row))) << "scrolled into view";
    }

    // The settings panel over the browser keeps them.
    content->getSettingsPanel().setVisible (true);
    EXPECT_FALSE (content->keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
    EXPECT_EQ (processor.session().kickPath(), rows[0]->path.getFullPathName());
}

TEST_F (ContentFixture, EscapeClosesTheSettingsPanel)
{
    auto& panel = content->getSettingsPanel();
    content->getGearButton().onClick();
    ASSERT_TRUE (panel.isVisible());

    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (ContentFixture, TheAddKicksChooserStartsAtHomeThenWhereKicksWereLastChosen)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    const auto chooserFolder = [] { return DuvoEditorContent::addKicksChooserFolder().getFullPathName(); };
    EXPECT_EQ (chooserFolder(), home);

    KickFixtures::TemporaryFolder elsewhere;
    const auto mine = elsewhere.folder.getChildFile ("Mine.wav");
    writeKick (mine, 1200);
    content->addChosenKicks ({ mine });
    ASSERT_EQ (currentName(), "Mine.wav");
    EXPECT_EQ (chooserFolder(), elsewhere.folder.getFullPathName());

    content->addChosenKicks ({}); // cancelled: the folder stays
    EXPECT_EQ (chooserFolder(), elsewhere.folder.getFullPathName());

    // A folder that has gone since: home again.
    elsewhere.folder.deleteRecursively();
    EXPECT_EQ (chooserFolder(), home);
}

TEST_F (ContentFixture, EmptyLibraryArrowsDoNothing)
{
    // The folder does not exist and the user folder is empty, so the refreshed list has no entries
    // at all.
    content->factoryFolder = factory.folder.getChildFile ("none");
    content->refreshKickList();
    // The key counts as handled even though there is nothing to step to, so it is not passed on.
    EXPECT_TRUE (content->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (currentName(), "Kick A.wav"); // still loaded in memory

    ThemeScope theme (true);
    content->applyTheme();
    // With no kicks the arrow is drawn at alpha 0x4c, or 76 of 255. Red goes from 22 towards 138
    // by 0.298, which gives about 57.
    const auto faded = juce::Colour (0xff161513).interpolatedWith (juce::Colour (0xff8a8074), 0x4c / 255.0f);
    EXPECT_COLOUR_NEAR (snapshot(), 42, 141, faded, 6);
}

TEST_F (ContentFixture, FavouriteStarFollowsTheSharedFile)
{
    EXPECT_FALSE (content->isFavouriteShown());
    content->getFavouriteCatcher().onClick();
    EXPECT_TRUE (content->isFavouriteShown());
    EXPECT_TRUE (readFavouritesFile().ids.contains ("Kick A.wav"));

    content->getFavouriteCatcher().onClick();
    EXPECT_FALSE (content->isFavouriteShown());
    EXPECT_FALSE (readFavouritesFile().ids.contains ("Kick A.wav"));
}

TEST_F (ContentFixture, StarsFollowAnotherInstanceAndAClickDoesWhatTheStarShows)
{
    // Another instance of the same user, with its own copy of the favourites.
    juce::StringArray other;
    const auto browserStarLit = [this] {
        const auto centre = content->getBrowser().starBox (0).getCentre(); // Kick A's row
        return near (snapshot().getPixelAt (centre.x, centre.y), qfx::palette::accent(), 30);
    };

    content->toggleBrowser();
    content->followFavourites();
    ASSERT_FALSE (content->isFavouriteShown());
    ASSERT_FALSE (browserStarLit());

    // It stars the kick: the header's star and the browser's follow at the next look.
    ASSERT_TRUE (setFavouriteId (other, "Kick A.wav", true).ok);
    content->followFavourites();
    EXPECT_TRUE (content->isFavouriteShown());
    EXPECT_TRUE (browserStarLit());

    // It un-stars it, and this one is clicked before it looked: the lit star it shows is removed.
    ASSERT_TRUE (setFavouriteId (other, "Kick A.wav", false).ok);
    content->getFavouriteCatcher().onClick();
    EXPECT_FALSE (content->isFavouriteShown());
    EXPECT_FALSE (browserStarLit());
    EXPECT_FALSE (readFavouritesFile().ids.contains ("Kick A.wav"));

    // It stars it again, and this one is clicked before it looked: the empty star it shows is
    // added, which keeps the other's star, and nothing is said.
    ASSERT_TRUE (setFavouriteId (other, "Kick A.wav", true).ok);
    content->getFavouriteCatcher().onClick();
    EXPECT_TRUE (content->isFavouriteShown());
    EXPECT_TRUE (readFavouritesFile().ids.contains ("Kick A.wav"));
    EXPECT_EQ (content->getToastText(), "");

    // The display's refresh is what looks, when the window shows.
    ASSERT_TRUE (setFavouriteId (other, "Kick A.wav", false).ok);
    content->displayRefreshed();
    EXPECT_FALSE (content->isFavouriteShown());
}

TEST_F (ContentFixture, AStarThatCannotBeSavedStaysAsItWasAndSaysWhy)
{
    ASSERT_TRUE (favouritesFile().getParentDirectory().createDirectory());

    {
        const FavouritesLockHolder stuck (favouritesFile());
        ASSERT_TRUE (stuck.held);

        content->getFavouriteCatcher().onClick();
        EXPECT_FALSE (content->isFavouriteShown());
        EXPECT_EQ (content->getToastText(), "Favourites busy in another DUVO; the star was not changed");
        EXPECT_FALSE (readFavouritesFile().ids.contains ("Kick A.wav"));

        // The browser's stars and its reload say so too.
        content->showToast ({});
        content->toggleBrowser();
        EXPECT_EQ (content->getToastText(), "Favourites busy in another DUVO; they could not be read");
        content->toggleBrowser();
    }

    // A damaged file: what can be read stays, the original is kept, and the user is told once.
    ASSERT_TRUE (favouritesFile().replaceWithData ("<DUVO_FAVORITES><Favorite id=\"Kick\xe9.wav\"/><Favo", 43));
    content->getFavouriteCatcher().onClick();
    EXPECT_TRUE (content->isFavouriteShown());
    EXPECT_EQ (content->getToastText(), "The favourites file was damaged; the original is kept as favorites.xml.bak");
    EXPECT_EQ (readFavouritesFile().ids, (juce::StringArray { "Kick" + juce::String::charToString (0xe9) + ".wav", "Kick A.wav" }));
    EXPECT_TRUE (favouritesFile().getSiblingFile ("favorites.xml.bak").existsAsFile());
    favouritesFile().getSiblingFile ("favorites.xml.bak").deleteFile();

    // Favourites the processor could not read when it was made: the first window says so, once.
    content.reset();
    processor.session().favouritesNotice() = "Favourites busy in another DUVO; they could not be read";
    content = std::make_unique<DuvoEditorContent> (processor.session());
    EXPECT_EQ (content->getToastText(), "Favourites busy in another DUVO; they could not be read");
    EXPECT_TRUE (processor.session().favouritesNotice().isEmpty());
}

//==============================================================================
TEST_F (ContentFixture, DroppedFilesAreAddedAsTheLibraryRulesSay)
{
    KickFixtures::TemporaryFolder drops;
    const auto kick = [&] (const char* name, int samples) { auto f = drops.folder.getChildFile (name); writeKick (f, samples); return f.getFullPathName(); };
    const auto text = [&] (const char* name) { auto f = drops.folder.getChildFile (name); f.replaceWithText ("hello"); return f.getFullPathName(); };

    struct Case
    {
        const char* what;
        juce::StringArray paths;
        const char* toast;
        const char* loaded; // file name of the kick loaded afterwards
    };

    const Case cases[] = {
        { "one kick, upper-case extension", { kick ("Mine.WAV", 1500) }, "1 kick added", "Mine.WAV" },
        { "the same file again", { drops.folder.getChildFile ("Mine.WAV").getFullPathName() }, "Nothing added: already in your kicks", "Mine.WAV" },
        { "same name, other size", { kick ("sub/Mine.WAV", 1800) }, "1 kick added", "Mine2.WAV" },
        { "three kicks and a text file", { kick ("P.wav", 900), text ("readme.txt"), kick ("Q.flac.wav", 950), kick ("R.wav", 990) }, "3 kicks added, 1 file skipped", "P.wav" },
        { "a .wav that is not audio", { text ("fake.wav") }, "Nothing added: not an audio file", "P.wav" },
        { "a text file alone", { text ("notes.txt") }, "Nothing added: not an audio file", "P.wav" },
    };

    for (const auto& c : cases)
    {
        // Every drag is taken and shows the overlay; the toast says what the drop did.
        EXPECT_TRUE (content->isInterestedInFileDrag (c.paths)) << c.what;
        content->fileDragEnter (c.paths, 5, 5);
        EXPECT_TRUE (content->isDragHovering()) << c.what;
        content->filesDropped (c.paths, 5, 5);
        EXPECT_FALSE (content->isDragHovering()) << c.what;
        EXPECT_EQ (content->getToastText(), c.toast) << c.what;
        EXPECT_EQ (currentName(), c.loaded) << c.what;
    }

    EXPECT_EQ (content->getBrowser().visibleEntries().size(), 5u); // the USER view: Mine, Mine2, P, Q.flac, R
    EXPECT_TRUE (userKicksFolder().getChildFile ("Mine2.WAV").existsAsFile());
}

TEST_F (ContentFixture, DroppedTextIsReadAsAListOfFiles)
{
    // Programs that offer text before the file list hand over URIs or paths as text.
    KickFixtures::TemporaryFolder drops;
    const auto kick = drops.folder.getChildFile (juce::String::fromUTF8 ("100% K\xc3\xa4"
                                                                         "ck #2.wav"));
    writeKick (kick, 1300);

    EXPECT_TRUE (content->isInterestedInTextDrag ("anything"));
    content->textDragEnter ("x", 5, 5);
    EXPECT_TRUE (content->isDragHovering());
    content->textDropped ("just some words", 5, 5);
    EXPECT_FALSE (content->isDragHovering());
    EXPECT_EQ (content->getToastText(), "Nothing added: not an audio file");

    // The reason makes it two lines, both inside the toast: text-coloured ink in its upper and
    // its lower half, and the toast's outline untouched at the ends of the middle row.
    {
        const ThemeScope theme (false);
        const auto shot = snapshot();
        widgettest::saveSnapshot (shot, "content-toast-with-reason");
        const auto toast = MainLayout::toast.toNearestInt();
        const auto inkIn = [&] (int top, int bottom) {
            auto n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = toast.getX() + 3; x < toast.getRight() - 3; ++x)
                    n += near (shot.getPixelAt (x, y), juce::Colour (0xffdddad0), 40) ? 1 : 0;
            return n;
        };
        EXPECT_GT (inkIn (toast.getY() + 2, toast.getCentreY()), 20);
        EXPECT_GT (inkIn (toast.getCentreY(), toast.getBottom() - 2), 20);
        const auto isOrange = [] (juce::Colour c) { return c.getRed() > c.getBlue() + 80; };
        EXPECT_TRUE (isOrange (shot.getPixelAt (toast.getX(), toast.getCentreY())));
        EXPECT_TRUE (isOrange (shot.getPixelAt (toast.getRight() - 1, toast.getCentreY())));
    }

#if DUVO_LINUX_ONLY_TESTS // X11's percent-encoded file:// URI list
    content->textDropped ("file://" + drops.folder.getFullPathName() + "/100%25%20K%C3%A4ck%20%232.wav\r\nhello\r\n", 5, 5);
    EXPECT_EQ (content->getToastText(), "1 kick added, 1 file skipped");
    EXPECT_EQ (currentName(), kick.getFileName());
#endif

    // Text that holds nothing at all is still a drop the window answers.
    for (const auto* empty : { "", "\r\n", " " })
    {
        content->showToast ("before");
        content->textDropped (empty, 5, 5);
        EXPECT_EQ (content->getToastText(), "Nothing added: not an audio file") << juce::String (empty).quoted();
    }
}

TEST_F (ContentFixture, RemovingAUserKickSendsItToTheTrash)
{
    KickFixtures::TemporaryFolder drops;
    const auto source = drops.folder.getChildFile ("Gone.wav");
    writeKick (source, 1200);
    content->addKicks ({ source });
    const auto added = userKicksFolder().getChildFile ("Gone.wav");
    ASSERT_EQ (currentName(), "Gone.wav");
    content->getFavouriteCatcher().onClick();
    ASSERT_TRUE (readFavouritesFile().ids.contains ("Gone.wav"));

    const auto depth = processor.session().undoHistory().size();
    content->getBrowser().onRemoveKick (added);
    EXPECT_EQ (content->getToastText(), "Kick removed");
    EXPECT_FALSE (added.exists());
    EXPECT_FALSE (readFavouritesFile().ids.contains ("Gone.wav"));
    EXPECT_EQ (currentName(), "Kick A.wav"); // the first kick of the list takes over
    EXPECT_EQ (processor.session().undoHistory().size(), depth + 1);

#if DUVO_LINUX_ONLY_TESTS // freedesktop's trash; Windows' Recycle Bin is the shell's own
    const auto trash = trash::homeTrashFolder();
    EXPECT_TRUE (trash.getChildFile ("files/Gone.wav").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Gone.wav.trashinfo").loadFileAsString().contains ("Path=" + trash::escapedPath (added.getFullPathName())));
    trash.deleteRecursively();
#endif

    // Factory kicks and files outside the user folder stay.
    content->removeKick (factoryKick ("Kick B.wav"));
    EXPECT_EQ (content->getToastText(), "Could not remove");
    EXPECT_TRUE (factoryKick ("Kick B.wav").existsAsFile());
}

#if DUVO_LINUX_ONLY_TESTS
TEST_F (ContentFixture, AKickTheTrashCannotTakeStaysAndTheToastSaysWhy)
{
    KickFixtures::TemporaryFolder drops;
    const auto source = drops.folder.getChildFile ("Kept.wav");
    writeKick (source, 1200);
    content->addKicks ({ source });
    const auto added = userKicksFolder().getChildFile ("Kept.wav");
    content->getFavouriteCatcher().onClick();
    ASSERT_TRUE (readFavouritesFile().ids.contains ("Kept.wav"));

    // A file where the trash should be. (Disks that are full or not writable are tested with
    // the trash itself, where a process of its own can be given them.)
    KickFixtures::TemporaryFolder data;
    ASSERT_TRUE (data.file ("Trash").replaceWithText ("not a folder"));
    const auto* saved = std::getenv ("XDG_DATA_HOME");
    const juce::String savedValue (saved != nullptr ? saved : "");
    ::setenv ("XDG_DATA_HOME", data.folder.getFullPathName().toRawUTF8(), 1);

    content->getBrowser().onRemoveKick (added);

    if (saved != nullptr)
        ::setenv ("XDG_DATA_HOME", savedValue.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");

    EXPECT_EQ (content->getToastText(), "Could not move to the trash: the trash is not a folder; the kick was kept");
    EXPECT_TRUE (added.existsAsFile());
    EXPECT_EQ (currentName(), "Kept.wav");
    EXPECT_TRUE (readFavouritesFile().ids.contains ("Kept.wav"));
    EXPECT_TRUE (content->isFavouriteShown());

    bool listed = false;
    for (const auto& [id, path] : content->getKickPaths())
        listed = listed || path == added.getFullPathName();
    EXPECT_TRUE (listed);

    // The long message is shown whole: the toast grows to hold it, centred where it always is.
    const auto image = snapshot();
    widgettest::saveSnapshot (image, "content-long-toast");
    const auto area = DuvoEditorContent::toastArea (content->getToastText());
    EXPECT_GT (area.getWidth(), MainLayout::toast.getWidth());
    EXPECT_NEAR (area.getCentreX(), MainLayout::toast.getCentreX(), 0.5f);
    EXPECT_NEAR (area.getCentreY(), MainLayout::toast.getCentreY(), 0.5f);
    const auto edge = juce::Point<int> ((int) area.getX(), (int) area.getCentreY());
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > c.getBlue() + 80; };
    EXPECT_TRUE (isOrange (image.getPixelAt (edge.x, edge.y))) << image.getPixelAt (edge.x, edge.y).toDisplayString (true);
    EXPECT_EQ (DuvoEditorContent::toastArea ("Kick removed"), MainLayout::toast);
}
#endif

TEST_F (ContentFixture, DraggingOutOfTheCircleHandsOverTheRenderedKick)
{
    content->getWaveform().onDragOut();
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_TRUE (dragged[0].existsAsFile());
    EXPECT_EQ (dragged[0].getParentDirectory(), dragFolder());
    EXPECT_EQ (dragged[0].getFileExtension(), ".wav");

    // A dropped-back export is not a new kick.
    content->filesDropped ({ dragged[0].getFullPathName() }, 1, 1);
    EXPECT_EQ (content->getToastText(), "Nothing added: DUVO's own drag-out");
}

TEST_F (ContentFixture, AnExportThatFailsStartsNoDragAndSaysWhy)
{
    // A file where the drag folder belongs: nothing is written, and nothing is handed out.
    const auto folder = dragFolder();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    content->getWaveform().onDragOut();
    EXPECT_TRUE (dragged.isEmpty());
    EXPECT_EQ (content->getToastText(), "Could not drag out the kick: Drag Exports is not a folder");
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
    folder.deleteFile();
}

TEST_F (ContentFixture, ADragOutThatCannotRenderStartsNoDragAndSaysWhy)
{
    // No loader passes a sample this far out of range; handed over directly, it overflows the render.
    auto kick = std::make_unique<LoadedSample>();
    kick->buffer.setSize (1, 4800);
    kick->buffer.clear();
    kick->buffer.setSample (0, 100, 1.0e20f);
    processor.engine().replaceLoadedSample (std::move (kick));

    content->getWaveform().onDragOut();
    EXPECT_TRUE (dragged.isEmpty());
    EXPECT_EQ (content->getToastText(), "Could not drag out the kick: the render went out of range; the kick may be damaged");
}

TEST_F (ContentFixture, AKickThatDoesNotLoadShowsWhyAndNoNote)
{
    // Pixels of the header's note box in the note's colour.
    const auto notePixels = [this] {
        const auto image = content->createComponentSnapshot (MainLayout::pitchText.toNearestInt(), true, 1.0f);
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (near (image.getPixelAt (x, y), qfx::palette::panelText(), 40))
                    ++count;

        return count;
    };

    // Long enough for a pitch (the fixture's kicks are too short to have one).
    writeKick (factoryKick ("Kick A.wav"), 44100);
    writeKick (factoryKick ("Kick B.wav"), 44100);
    const auto zeroBytes = factory.folder.getChildFile ("Kick Z.wav");
    ASSERT_TRUE (zeroBytes.create());
    content->refreshKickList();
    selectFactory ("Kick B.wav");
    selectFactory ("Kick A.wav");
    ASSERT_GT (notePixels(), 10);

    selectFactory ("Kick Z.wav");
    EXPECT_EQ (content->getKickNameLabel().getText(), kickDisplayName (zeroBytes));
    EXPECT_EQ (currentName(), "Kick A.wav"); // still the kick that plays
    EXPECT_EQ (notePixels(), 0);
    EXPECT_EQ (content->getToastText(), "Not a readable audio file");

    // A kick that loads brings its note back.
    selectFactory ("Kick B.wav");
    EXPECT_GT (notePixels(), 10);
}

TEST_F (ContentFixture, AProjectsMissingKickIsNamedWithoutANoteAndTriedAgainWhenTheWindowOpens)
{
    // The project's kick lies on a drive that is away when the project is restored.
    const KickFixtures::TemporaryFolder drive;
    const auto kick = drive.folder.getChildFile ("Deep 04.wav");
    const auto away = drive.folder.getChildFile ("away.bin");
    writeKick (kick, 44100);
    ASSERT_TRUE (processor.session().loadSample (kick));
    juce::MemoryBlock project;
    processor.getStateInformation (project);
    ASSERT_TRUE (kick.moveFileTo (away));
    selectFactory ("Kick B.wav");

    // Restored while the window is open: it names the project's kick, shows no note, and says why.
    processor.setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (content->getKickNameLabel().getText(), kickDisplayName (kick));
    EXPECT_EQ (content->getToastText(), "Kick not found: Deep 04.wav; connect its drive or choose another kick");
    EXPECT_EQ (content->getWaveform().getMonoBuffer().getNumSamples(), 0);
    for (const bool dark : { false, true })
    {
        const ThemeScope theme (dark);
        content->applyTheme();
        widgettest::saveSnapshot (snapshot(), juce::String ("content-missing-kick-") + widgettest::themeName (dark));
    }

    // A path that is not valid text is said once, and the kick in use stays.
    selectFactory ("Kick B.wav");
    const char crafted[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMETERS samplePath=\"/K/\xe0\x96\xa7.wav\"/>";
    juce::MemoryBlock craftedState;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("X"), craftedState);
    craftedState.setSize (8);
    craftedState.append (crafted, sizeof (crafted));
    craftedState.setBitRange (32, 32, (juce::uint32) sizeof (crafted) - 1);
    processor.setStateInformation (craftedState.getData(), (int) craftedState.getSize());
    EXPECT_EQ (content->getToastText(), "This project's kick path is not valid text; the kick in use was kept");
    EXPECT_EQ (currentName(), "Kick B.wav");
    processor.setStateInformation (project.getData(), (int) project.getSize());

    // A window opened later says it again; once the drive is back, opening the window loads it.
    content.reset();
    content = std::make_unique<DuvoEditorContent> (processor.session());
    EXPECT_EQ (content->getToastText(), "Kick not found: Deep 04.wav; connect its drive or choose another kick");
    content.reset();

    ASSERT_TRUE (away.moveFileTo (kick));
    content = std::make_unique<DuvoEditorContent> (processor.session());
    EXPECT_FALSE (processor.session().kickIsMissing());
    EXPECT_EQ (processor.session().loadedSample().fileName, "Deep 04.wav");
    EXPECT_TRUE (content->getToastText().isEmpty());
    EXPECT_GT (content->getWaveform().getMonoBuffer().getNumSamples(), 0);

    // Choosing another kick replaces a missing one as usual, as one undo step.
    processor.setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_TRUE (kick.moveFileTo (away));
    processor.setStateInformation (project.getData(), (int) project.getSize());
    content->factoryFolder = factory.folder;
    content->refreshKickList();
    selectFactory ("Kick C.wav");
    EXPECT_FALSE (processor.session().kickIsMissing());
    EXPECT_EQ (currentName(), "Kick C.wav");
    EXPECT_TRUE (processor.session().canUndo());
}

TEST_F (ContentFixture, TimerDrivesTheFlashAndExpiresToasts)
{
    processor.engine().lastTriggerMs() = juce::Time::getMillisecondCounter() - 100;
    content->tick();
    EXPECT_NEAR (content->getWaveform().flashPhase, 100.0f / 450.0f, 0.05f);

    processor.engine().lastTriggerMs() = juce::Time::getMillisecondCounter() - 451;
    content->tick();
    EXPECT_FLOAT_EQ (content->getWaveform().flashPhase, 1.0f);

    content->showToast ("Kick removed");
    content->tick();
    EXPECT_EQ (content->getToastText(), "Kick removed");
    testpump::forMs (2600);
    content->tick();
    EXPECT_TRUE (content->getToastText().isEmpty());
}

TEST_F (ContentFixture, TimersRestWithNothingToMoveAndRunAgainAfterANote)
{
    auto& meter = content->getOutputMeter();
    const auto settleMeter = [&] { for (int i = 0; i < 80 && ! meter.isAtRest(); ++i) meter.timerCallback(); };

    content->tick();
    settleMeter();
    ASSERT_TRUE (content->isAtRest());
    ASSERT_TRUE (meter.isAtRest());

    // At rest the refresh keeps the undo button true without the timer.
    processor.session().pushUndoSnapshot();
    content->watchWhileAtRest();
    EXPECT_TRUE (content->getHeaderButton (1).isEnabled());
    EXPECT_TRUE (content->isAtRest());

    // A note played through the processor, as a host would: both wake on the next refresh.
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    processor.processBlock (block, midi);

    content->watchWhileAtRest();
    meter.wakeOnLevel();
    EXPECT_FALSE (content->isAtRest());
    EXPECT_FALSE (meter.isAtRest());
    EXPECT_LT (content->getWaveform().flashPhase, 1.0f);

    // Once the flash is over and the output silent, both rest again.
    testpump::forMs (500);
    content->tick();
    EXPECT_FLOAT_EQ (content->getWaveform().flashPhase, 1.0f);
    EXPECT_TRUE (content->isAtRest());
    processor.engine().meterLevelLeft() = 0.0f;
    processor.engine().meterLevelRight() = 0.0f;
    settleMeter();
    EXPECT_TRUE (meter.isAtRest());

    // A toast keeps the timer running until it expires, also one set without showToast.
    content->removeKick (factoryKick ("Kick B.wav"));
    content->watchWhileAtRest();
    EXPECT_FALSE (content->isAtRest());
    testpump::forMs (2600);
    content->tick();
    EXPECT_TRUE (content->getToastText().isEmpty());
    EXPECT_TRUE (content->isAtRest());
}

TEST_F (ContentFixture, ThemeSwitchLeavesEveryButtonAsThePointerHasIt)
{
    // The switch comes from a click: the buttons may still hold the shade of a pointer that
    // has gone (here the pointer is nowhere over this offscreen content).
    auto& panel = content->getSettingsPanel();
    panel.setVisible (true);
    panel.darkButton.setState (juce::Button::buttonOver);
    panel.lightButton.setState (juce::Button::buttonDown);
    content->getHeaderButton (0).setState (juce::Button::buttonOver);

    const ThemeScope theme (true);
    content->applyTheme();

    for (auto* button : { static_cast<juce::Button*> (&panel.darkButton), static_cast<juce::Button*> (&panel.lightButton),
                          &content->getHeaderButton (0) })
        EXPECT_EQ (button->getState(), juce::Button::buttonNormal) << button->getName();
}

TEST_F (ContentFixture, DestroyingTheContentLeavesNoCallbackBehind)
{
    ASSERT_TRUE (processor.session().onHistoryApplied != nullptr);
    ASSERT_TRUE (processor.session().onKickRestored != nullptr);
    ASSERT_TRUE (processor.session().keyCache().onChange != nullptr);
    content.reset();
    EXPECT_TRUE (processor.session().onHistoryApplied == nullptr);
    EXPECT_TRUE (processor.session().onKickRestored == nullptr);
    EXPECT_TRUE (processor.session().keyCache().onChange == nullptr);
    processor.session().pushUndoSnapshot();
    EXPECT_TRUE (processor.session().undo()); // would call into a dead content otherwise
}

TEST_F (ContentFixture, ArrowsAndReturnWaitWhileARemovalIsBeingConfirmed)
{
    KickFixtures::TemporaryFolder drops;
    const auto source = drops.folder.getChildFile ("Mine.wav");
    writeKick (source, 1200);
    content->addKicks ({ source });
    ASSERT_EQ (currentName(), "Mine.wav");

    content->toggleBrowser();
    auto& browser = content->getBrowser();
    ASSERT_TRUE (browser.isVisible());
    browser.showUserView();

    // The cross of the first USER row asks before anything goes.
    const auto cross = browser.removeBox (0).getCentre().toFloat();
    browser.mouseMove (widgettest::mouseEvent (browser, cross));
    browser.mouseDown (widgettest::mouseEvent (browser, cross));
    browser.mouseUp (widgettest::mouseEvent (browser, cross));
    ASSERT_TRUE (browser.isConfirmingRemoval());

    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::returnKey, juce::KeyPress::homeKey,
                            juce::KeyPress::endKey, juce::KeyPress::pageUpKey, juce::KeyPress::pageDownKey })
        EXPECT_FALSE (content->keyPressed (juce::KeyPress (key))) << juce::KeyPress (key).getTextDescription();
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (currentName(), "Mine.wav");
    EXPECT_TRUE (userKicksFolder().getChildFile ("Mine.wav").existsAsFile());
}
