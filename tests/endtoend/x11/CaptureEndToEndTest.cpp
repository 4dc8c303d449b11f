/*
 * Runs the program end to end on a private X11 desktop, with its translation, dictionary and
 * update hosts pointed at a local service process, and with a GTK or a Qt editor as the
 * application whose selection is captured. The fixture writes a settings file into a temporary
 * home, starts the program with that home and waits for its selection window. It then drives the
 * editors and the Super hotkey through xdotool, reads the clipboard through xclip and reads the
 * document by saving it. The tests check substitution, the bubble, doing nothing without a
 * selection, and letting Super combinations through.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include "ServiceProcess.h"
#include "settings/SettingsStore.h"
#include "support/TestSupport.h"
#include "support/X11Desktop.h"
#include "settings/SettingsFiles.h"
#include <sstream>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using polyglade::test::X11Desktop;

namespace
{
// The service is expected to turn this into the line below; the sentence must not contain a single
// quote, since it is typed inside one in a shell command.
const char* const sentence = "The house is big.";
const char* const translated = "La casa es grande.";

// Replaces Xlib's default handler, which ends the process on an error, so an error on the test's
// own connection is ignored.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

enum class Editor
{
    mousepad, // GTK 3: publishes its selection as PRIMARY
    featherpad // Qt 5: PRIMARY not to be trusted, so the copy through the clipboard
};

// The program, the local service and an editor on a desktop of the test's own.
class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desktop = std::make_unique<X11Desktop>(true);
        // Without a usable display the test is skipped, not failed.
        if (!desktop->ready())
            GTEST_SKIP() << "Xvfb with openbox could not be started";
        ASSERT_TRUE(service.started());
        // The test's own connection, used by the key-recorder test to create and watch its window.
        display = XOpenDisplay(desktop->displayName().c_str());
        ASSERT_NE(display, nullptr);
        XSetErrorHandler(ignoreError);
    }

    void TearDown() override
    {
        if (program > 0)
            desktop->stop(program);
        if (display != nullptr)
            XCloseDisplay(display);
    }

    void startProgram(bool substitute, bool copy)
    {
        const auto host = "127.0.0.1:" + juce::String(service.portNumber());
        namespace Keys = polyglade::SettingsKeys;
        settingsFile().getParentDirectory().createDirectory();
        // Source English and target Spanish, matching the sentence and its expected translation.
        polyglade::test::writeSettingsFile(settingsFile(), {
            { Keys::showInfoAtStart, "0" },
            { Keys::useGoogleDictionary, "0" },
            { Keys::substituteSelectedTextWithTranslation, substitute ? "1" : "0" },
            { Keys::copyTranslatedTextToClipboard, copy ? "1" : "0" },
            { Keys::sourceLanguageKey, "en" },
            { Keys::targetLanguageKey, "es" },
            { Keys::translationServiceHost, host },
            { Keys::dictionaryServiceHost, host },
            { Keys::updateServerHost, host },
        });
        // HOME points at the temporary folder, which holds the settings file just written; the
        // program's output goes to program.log, which the failure message below prints.
        program = desktop->start({ POLYGLADE_PROGRAM }, { "HOME=" + home.folder().getFullPathName().toStdString() },
                                 home.file("program.log").getFullPathName().toStdString());
        ASSERT_GT(program, 0);
        // Ready once its selection window exists; the hotkey is grabbed right after. The
        // first start on a fresh machine builds font caches, so it may take a while.
        const auto found = desktop->run("timeout 60 xdotool search --sync --name '^POLYGLADE_SELECTION$' 2>/dev/null");
        // The failure message adds the program's log and the top of the window tree.
        ASSERT_FALSE(found.empty()) << "the program installs its capture; it said: "
                                    << home.file("program.log").loadFileAsString()
                                    << desktop->run("xwininfo -root -tree | head -30");
        juce::Thread::sleep(500);
    }

    void startEditor(Editor editor)
    {
        document = home.file("document.txt");
        // Emptied so text from an earlier case cannot show up when the file is read back.
        document.replaceWithText({});
        const std::string name = editor == Editor::mousepad ? "mousepad" : "featherpad";
        // Accessibility bridges are off and Qt uses xcb, its X11 backend, so the editor runs on
        // the test's X display.
        desktop->start({ name, document.getFullPathName().toStdString() },
                       { "HOME=" + home.folder().getFullPathName().toStdString(), "NO_AT_BRIDGE=1",
                         "QT_ACCESSIBILITY=0", "QT_QPA_PLATFORM=xcb",
                         // No session bus: each test's editor is an instance of its own.
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent" });
        // Only the first visible window of that class is used.
        editorWindow = desktop->run("xdotool search --sync --onlyvisible --class " + name + " 2>/dev/null | head -1");
        ASSERT_FALSE(editorWindow.empty()) << name << " shows its window";
        // Trailing newlines from the command output are stripped because the id is pasted into
        // later shell commands.
        while (!editorWindow.empty() && editorWindow.back() == '\n')
            editorWindow.pop_back();
        desktop->run("xdotool windowactivate --sync " + editorWindow);
        juce::Thread::sleep(300);
    }

    void typeAndSelect(const char* text)
    {
        // 15 ms between keys; ctrl+a then selects everything typed.
        desktop->run(std::string("xdotool type --delay 15 '") + text + "'");
        desktop->run("xdotool key ctrl+a");
        juce::Thread::sleep(200);
    }

    void tapHotkey()
    {
        // The pointer rests over the editor, where the bubble is to show.
        desktop->run("xdotool mousemove --window " + editorWindow + " 200 150");
        // Super pressed and released alone.
        desktop->run("xdotool key super");
    }

    // What the editor holds, saved to its file.
    std::string editorText()
    {
        // The editor saves its text to the document file, which is what the test reads.
        desktop->run("xdotool key ctrl+s");
        juce::Thread::sleep(300);
        // trimEnd drops trailing newlines or spaces, so only the text is compared.
        return document.loadFileAsString().trimEnd().toStdString();
    }

    bool editorTextBecomes(const std::string& expected, int seconds)
    {
        // Each round waits 500 ms and then saves with another 300 ms wait, so 10 seconds means 20
        // rounds lasting at least 16 s.
        for (int i = 0; i < seconds * 2; ++i)
        {
            juce::Thread::sleep(500);
            if (editorText() == expected)
                return true;
        }
        return false;
    }

    void clipboardFromFile(const juce::File& file, const std::string& target)
    {
        // The target names the data type offered; it and the path are quoted for the shell.
        desktop->run("xclip -selection clipboard -t '" + target + "' -i '" + file.getFullPathName().toStdString()
                     + "' >/dev/null 2>&1");
    }

    std::string clipboard(const std::string& target)
    {
        // timeout ends the read after 5 s if no owner answers, leaving an empty string.
        return desktop->run("timeout 5 xclip -o -selection clipboard -t '" + target + "' 2>/dev/null");
    }

    // A shown window of the program that lies beside the pointer.
    bool bubbleBesidePointer()
    {
        int px = 0, py = 0;
        // xdotool prints the position as "x:… y:…"; both stay 0 if it cannot be parsed.
        std::sscanf(desktop->run("xdotool getmouselocation").c_str(), "x:%d y:%d", &px, &py);
        // Only visible windows of the program's own process are considered.
        std::istringstream ids(desktop->run("xdotool search --onlyvisible --pid " + std::to_string(program)));
        std::string id;
        while (ids >> id)
        {
            const auto geometry = desktop->run("xdotool getwindowgeometry " + id);
            int x = 0, y = 0, w = 0, h = 0;
            const auto at = geometry.find("Position: ");
            const auto size = geometry.find("Geometry: ");
            if (at == std::string::npos || size == std::string::npos)
                continue;
            std::sscanf(geometry.c_str() + at, "Position: %d,%d", &x, &y);
            std::sscanf(geometry.c_str() + size, "Geometry: %dx%d", &w, &h);
            // Tiny windows are ignored, and the pointer may lie up to 80 px outside the window on
            // any side: for a window at 100,100 of 300x50, a pointer at 450,120 counts, since 450
            // ≤ 100 + 300 + 80 = 480.
            if (w > 30 && h > 20 && px >= x - 80 && px <= x + w + 80 && py >= y - 80 && py <= y + h + 80)
            {
                std::printf("bubble: window %s at %d,%d size %dx%d, pointer %d,%d\n", id.c_str(), x, y, w, h, px, py);
                return true;
            }
        }
        return false;
    }

    juce::File settingsFile() const { return home.file("Documents/Polyglade/Settings.txt"); }

    // Destroyed last, after the desktop and the service, since members are destroyed in reverse
    // order.
    polyglade::test::TemporaryFolder home;
    polyglade::test::ServiceProcess service;
    std::unique_ptr<X11Desktop> desktop;
    Display* display = nullptr;
    // 0 while no program runs; TearDown stops it only when positive.
    pid_t program = 0;
    juce::File document;
    std::string editorWindow;
};

juce::File pictureIn(const polyglade::test::TemporaryFolder& folder)
{
    // Any bytes do: the clipboard carries them without looking.
    juce::MemoryBlock bytes(200 * 1024);
    // Fixed seed 3, so each run puts the same 204800 bytes on the clipboard.
    juce::Random random(3);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        static_cast<char*>(bytes.getData())[i] = (char) random.nextInt(256);
    const auto file = folder.file("picture.png");
    file.replaceWithData(bytes.getData(), bytes.getSize());
    return file;
}
}

// mousepad gets plain text on the clipboard and featherpad a picture; after each substitution the
// clipboard must hold the user's content again.
TEST_F(EndToEnd, SubstitutionReplacesTheSelectionInBothEditorsAndKeepsTheUsersClipboard)
{
    const struct
    {
        Editor editor;
        bool picture;
    } cases[] = { { Editor::mousepad, false }, { Editor::featherpad, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.editor == Editor::mousepad ? "mousepad" : "featherpad");
        // The program is restarted for each case so it starts from the settings written for that
        // case.
        if (program > 0)
            desktop->stop(program), program = 0;
        startProgram(true, false);
        startEditor(c.editor);
        typeAndSelect(sentence);

        const auto picture = pictureIn(home);
        const auto text = home.file("clipboard.txt");
        text.replaceWithText("what the user copied");
        // The clipboard is filled after the selection is made, so it holds the user's content, not
        // the sentence.
        clipboardFromFile(c.picture ? picture : text, c.picture ? "image/png" : "UTF8_STRING");

        tapHotkey();
        // Up to 10 s for the translation to replace the selected sentence.
        EXPECT_TRUE(editorTextBecomes(translated, 10)) << "editor holds: " << editorText();
        if (c.picture)
        {
            const auto back = home.file("back.png");
            desktop->run("timeout 5 xclip -o -selection clipboard -t image/png > '" + back.getFullPathName().toStdString() + "'");
            juce::MemoryBlock original, restored;
            picture.loadFileAsData(original);
            back.loadFileAsData(restored);
            // Compared byte for byte against the file put on the clipboard.
            EXPECT_TRUE(original == restored) << "the picture on the clipboard came back (" << restored.getSize() << " bytes)";
        }
        else
        {
            EXPECT_EQ(clipboard("UTF8_STRING"), "what the user copied");
        }
        // Quits the editor so the next case opens a fresh window.
        desktop->run("xdotool key ctrl+q");
        juce::Thread::sleep(300);
    }
}

TEST_F(EndToEnd, TheBubbleShowsBesideThePointerAndOnlyACopyRequestChangesTheClipboard)
{
    // First with the copy setting off, then on; substitution stays off both times.
    for (const bool copy : { false, true })
    {
        SCOPED_TRACE(copy ? "copy to the clipboard" : "bubble only");
        if (program > 0)
            desktop->stop(program), program = 0;
        startProgram(false, copy);
        // The featherpad window from the first round is reused.
        if (editorWindow.empty())
            startEditor(Editor::featherpad);
        desktop->run("xdotool windowactivate --sync " + editorWindow);
        // Clears the previous round's text before typing it again.
        desktop->run("xdotool key ctrl+a BackSpace");
        typeAndSelect(sentence);
        const auto text = home.file("clipboard.txt");
        text.replaceWithText("what the user copied");
        clipboardFromFile(text, "UTF8_STRING");

        tapHotkey();
        bool shown = false;
        // Polls for up to 40 × 250 ms = 10 s.
        for (int i = 0; i < 40 && !shown; ++i)
        {
            juce::Thread::sleep(250);
            shown = bubbleBesidePointer();
        }
        EXPECT_TRUE(shown) << "a window of the program maps beside the pointer";
        EXPECT_EQ(clipboard("UTF8_STRING"), copy ? translated : "what the user copied");
        // With substitution off the saved document still holds the sentence.
        EXPECT_EQ(editorText(), sentence) << "the document stays as it was";
    }
}

TEST_F(EndToEnd, WithNothingSelectedTheClipboardAndTheDocumentStayAsTheyWere)
{
    // One program serves both editors; substitution is on, so the checks show it does nothing
    // without a selection.
    startProgram(true, false);
    for (const auto editor : { Editor::mousepad, Editor::featherpad })
    {
        SCOPED_TRACE(editor == Editor::mousepad ? "mousepad" : "featherpad");
        startEditor(editor);
        // Typed without ctrl+a, so nothing is selected.
        desktop->run(std::string("xdotool type --delay 15 '") + sentence + "'");
        const auto text = home.file("clipboard.txt");
        text.replaceWithText("what the user copied");
        clipboardFromFile(text, "UTF8_STRING");

        tapHotkey();
        // A fixed wait, since the expected outcome is that nothing happens.
        juce::Thread::sleep(2000);
        EXPECT_EQ(clipboard("UTF8_STRING"), "what the user copied");
        EXPECT_EQ(editorText(), sentence);
        EXPECT_FALSE(bubbleBesidePointer());
        desktop->run("xdotool key ctrl+q");
        juce::Thread::sleep(300);
    }
}

TEST_F(EndToEnd, SuperWithAnotherKeyReachesTheFocusedWindowAsACombination)
{
    // Started so its Super hotkey is in place while the combination is sent.
    startProgram(false, false);

    // A window of the test's own that records the keys it receives.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 300, 200, 0, 0, 0xFFFFFF);
    XStoreName(display, window, "key recorder");
    // Asks for key presses and releases; any other event that arrives is skipped in the loop
    // below.
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XMapRaised(display, window);
    XSync(display, False);
    const auto id = std::to_string(window);
    // Waits until the window can be found before activating it by id.
    desktop->run("xdotool search --sync --onlyvisible --name 'key recorder' >/dev/null");
    desktop->run("xdotool windowactivate --sync " + id);
    juce::Thread::sleep(300);

    // Super is held while e is pressed, and both go to the focused recorder window.
    desktop->run("xdotool key super+e");
    juce::Thread::sleep(500);

    std::vector<std::pair<KeySym, bool>> keys;
    bool eWithSuper = false;
    // Flushes the connection and waits for the server, so every event produced so far is queued
    // before draining.
    XSync(display, False);
    while (XPending(display) > 0)
    {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type != KeyPress && e.type != KeyRelease)
            continue;
        // Index 0 gives the key's unshifted keysym.
        const auto keySym = XLookupKeysym(&e.xkey, 0);
        keys.emplace_back(keySym, e.type == KeyPress);
        if (keySym == XK_e && e.type == KeyPress)
            eWithSuper = (e.xkey.state & Mod4Mask) != 0;
    }
    // A key the injecting device still holds is let go before it is pressed again, so
    // releases may come between: the presses are what the window acts on.
    std::vector<KeySym> presses;
    for (const auto& [keySym, press] : keys)
        if (press)
            presses.push_back(keySym);
    // Both presses reach the window in order, so the program does not swallow Super when another
    // key follows it.
    EXPECT_EQ(presses, (std::vector<KeySym> { XK_Super_L, XK_e }));
    EXPECT_TRUE(eWithSuper) << "E arrives with Super held";
}
