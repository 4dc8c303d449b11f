#include "settings/SettingsStore.h"
#include "../SettingsFiles.h"
#include "support/TestSupport.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace polyglade;

namespace
{
constexpr const char* folderVariable = "POLYGLADE_SAVE_LOOP_FOLDER";

pid_t startSavingChild(const juce::File& folder)
{
    // Everything the child needs is prepared before fork: after it, the child only execs.
    std::vector<std::string> arguments { "/proc/self/exe", "--gtest_filter=SettingsSaveLoop.DISABLED_SavesUntilKilled",
                                         "--gtest_also_run_disabled_tests" };
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(folderVariable) + "=" + folder.getFullPathName().toStdString());

    std::vector<char*> argv, envp;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0)
    {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}
}

// Run only as the child of the test below: saves the settings file over and over.
TEST(SettingsSaveLoop, DISABLED_SavesUntilKilled)
{
    auto* folder = std::getenv(folderVariable);
    if (folder == nullptr)
        GTEST_SKIP();

    SettingsStore store(juce::File(folder), {});
    store.loadSettings();
    store.file().setValue("Internal_SaveLoopProcess", (int) getpid());
    auto until = juce::Time::getMillisecondCounter() + 20000;
    for (int i = 0; juce::Time::getMillisecondCounter() < until; ++i)
    {
        store.file().setValue("Internal_PopUpX", i);
        store.file().save();
    }
}

TEST(SettingsStore, AKilledSaveLeavesAReadableFile)
{
    test::TemporaryFolder folder;
    auto settingsFile = folder.file("Settings.txt");
    juce::Random random(42);
    juce::StringArray countersSeen;

    for (int round = 0; round < 25; ++round)
    {
        auto pid = startSavingChild(folder.folder());
        ASSERT_GT(pid, 0);

        // Wait until this child's saves are under way, then kill it at some moment of them.
        auto before = juce::Time::getMillisecondCounter();
        auto savedByChild = [&] {
            auto values = test::readSettingsFile(settingsFile);
            return values && (*values)["Internal_SaveLoopProcess"] == juce::String(pid);
        };
        while (! savedByChild() && juce::Time::getMillisecondCounter() - before < 10000)
            juce::Thread::sleep(2);
        juce::Thread::sleep(random.nextInt(40));
        ASSERT_EQ(kill(pid, SIGKILL), 0);

        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended before it was killed";

        auto values = test::readSettingsFile(settingsFile);
        ASSERT_TRUE(values.has_value()) << "round " << round << ": " << settingsFile.loadFileAsString();
        EXPECT_EQ(values->size(), 7u + 52u + 2u) << "round " << round;
        countersSeen.addIfNotAlreadyThere((*values)["Internal_PopUpX"]);
    }
    // The kills landed at different moments of the saving.
    EXPECT_GT(countersSeen.size(), 1);

    // What an interrupted save leaves behind is cleared away at the next start.
    SettingsStore store(folder.folder(), {});
    EXPECT_TRUE(folder.folder().findChildFiles(juce::File::findFiles, false, "Settings_temp*").isEmpty());
}
