#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// A borderless, always-on-top window that shows a picture, shaped by the picture's
// pixels of at least half alpha, with an optional caption. It goes only when asked:
// requestClose marks it, and its 50 ms timer deletes it on the next tick. Windows still
// open at the end of the program are deleted at shutdown.
//
// Built on Component, Timer and DeletedAtShutdown rather than on juce::SplashScreen:
// that class puts itself on the desktop, visible and centred, from its constructor and
// keeps its timer private, which leaves no room for a prepared-but-hidden window at a
// chosen place.
class CSplashScreen : public juce::Component,
                      private juce::Timer,
                      private juce::DeletedAtShutdown
{
public:
    CSplashScreen();
    ~CSplashScreen() override;

    // Where showPicture puts the top left corner; (-1, -1), the default, centres the
    // window on the screen.
    void setPosition(int x, int y) { position = { x, y }; }
    juce::Point<int> getPosition() const { return position; }

    // Whether showPicture makes the window visible; true by default.
    void setStartVisible(bool shouldBeVisible) { startVisible = shouldBeVisible; }

    // Puts the window on the desktop with `picture` and `caption`. Blocks for about
    // 300 ms while messages are processed, so that the window is drawn when it returns.
    void showPicture(const juce::String& title, const juce::Image& picture, const juce::String& caption);

    // Asks the window to delete itself on its next timer tick. The caller must not use
    // its pointer afterwards (hold it in a SafePointer to see when it has gone).
    void requestClose() { closeRequested = true; }
    bool isCloseRequested() const { return closeRequested; }

    const juce::String& getCaption() const { return caption; }

    void paint(juce::Graphics&) override;

    // Font height of the caption and the distance of its baseline from the bottom edge.
    static constexpr int captionHeight = 21;
    static constexpr int captionBaselineFromBottom = 60;

protected:
    // Hands the picture's outline to the window; called by showPicture once the window
    // is on the desktop and sized.
    virtual void shapeWindow();

private:
    void timerCallback() override;

    juce::Image picture;
    juce::String caption;
    juce::Point<int> position { -1, -1 };
    bool startVisible = true;
    bool closeRequested = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CSplashScreen)
};
