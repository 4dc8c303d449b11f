/*
 * Checks the X11 startup shortcut: a desktop entry in the autostart folder under the XDG config
 * home, with HOME/.config used when that variable is not absolute. Each test points the config
 * home at a temporary folder, then drives startupEntryFile, setStartupShortcut, createShortcut and
 * desktopEntryText and reads the written text back, mainly its Exec line, which must quote the
 * executable so a launcher runs it unchanged.
 */
#include "settingswindow/StartupShortcut.h"
#include "support/TestSupport.h"
#include <cstdlib>
#include <gtest/gtest.h>

using namespace polyglade;

namespace
{
// XDG_CONFIG_HOME pointed at a temporary folder while the object lives.
struct TemporaryConfigHome
{
    test::TemporaryFolder folder;
    // The third argument 1 overwrites any value already set; the destructor unsets the variable
    // rather than restoring an earlier value.
    TemporaryConfigHome() { setenv("XDG_CONFIG_HOME", folder.folder().getFullPathName().toRawUTF8(), 1); }
    ~TemporaryConfigHome() { unsetenv("XDG_CONFIG_HOME"); }
};

// Returns what follows "Exec=" on the first line that starts with it, or an empty string when the
// entry has no such line.
juce::String execLine(const juce::File& entry)
{
    juce::StringArray lines;
    lines.addLines(entry.loadFileAsString());
    for (auto& line : lines)
        if (line.startsWith("Exec="))
            return line.substring(5);
    return {};
}
}

TEST(StartupEntry, CreatedInTheAutostartFolderPointingAtTheExecutableAndRemovedAgain)
{
    TemporaryConfigHome config;
    const auto expected = config.folder.file("autostart/Polyglade.desktop");
    EXPECT_EQ(startupEntryFile(), expected) << "the autostart folder is created on demand";

    setStartupShortcut(true);
    ASSERT_TRUE(expected.existsAsFile());
    const auto text = expected.loadFileAsString();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_EQ(execLine(expected), "\"" + runningExecutable().getFullPathName() + "\"");

    setStartupShortcut(false);
    EXPECT_FALSE(expected.exists());
    setStartupShortcut(false); // nothing there: nothing happens
    EXPECT_FALSE(expected.exists());
}

TEST(StartupEntry, ReplacedWhenTheExecutableMoved)
{
    TemporaryConfigHome config;
    const auto entry = startupEntryFile();
    ASSERT_EQ(createShortcut(entry, juce::File("/old/place/Polyglade")), 0);
    EXPECT_EQ(execLine(entry), "\"/old/place/Polyglade\"");
    setStartupShortcut(false);
    setStartupShortcut(true);
    EXPECT_EQ(execLine(entry), "\"" + runningExecutable().getFullPathName() + "\"");
}

TEST(StartupEntry, PathsWithSpecialCharactersAreQuotedForTheLauncher)
{
    struct Case
    {
        const char* path;
        const char* exec;
    };
    // The expected Exec values show two layers of escaping: a percent sign is doubled, and $, `
    // and " each get two backslashes while a backslash becomes four, as the C escapes spell out.
    for (const auto& c : { Case { "/opt/Poly glade/Polyglade", "\"/opt/Poly glade/Polyglade\"" },
                           Case { "/opt/100%/Polyglade", "\"/opt/100%%/Polyglade\"" },
                           Case { "/opt/$HOME/`x`/Polyglade", "\"/opt/\\\\$HOME/\\\\`x\\\\`/Polyglade\"" },
                           Case { "/opt/a\"b/Polyglade", "\"/opt/a\\\\\"b/Polyglade\"" },
                           Case { "/opt/a\\b/Polyglade", "\"/opt/a\\\\\\\\b/Polyglade\"" } })
    {
        SCOPED_TRACE(c.path);
        juce::StringArray lines;
        lines.addLines(desktopEntryText(juce::File(c.path)));
        EXPECT_TRUE(lines.contains(juce::String("Exec=") + c.exec)) << lines.joinIntoString("\n");
    }
    // A path holding a line break yields no entry text at all, and createShortcut then reports
    // failure without creating the file.
    EXPECT_EQ(desktopEntryText(juce::File("/opt/a\nExec=evil/Polyglade")), "") << "a line break cannot add a key";
    EXPECT_NE(createShortcut(juce::File("/tmp/never-written.desktop"), juce::File("/opt/a\nb")), 0);
    EXPECT_FALSE(juce::File("/tmp/never-written.desktop").exists());
}

TEST(StartupEntry, ARelativeConfigHomeIsIgnored)
{
    // A relative XDG_CONFIG_HOME is passed over, so the entry lands under HOME/.config; HOME is
    // restored afterwards.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    test::TemporaryFolder home;
    const auto oldHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    setenv("HOME", home.folder().getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ(startupEntryFile(), home.file(".config/autostart/Polyglade.desktop"));
    setenv("HOME", oldHome.toRawUTF8(), 1);
    unsetenv("XDG_CONFIG_HOME");
}
