/*
 * showPicture stores the picture and caption, sizes and places the window, puts it on the desktop
 * and shapes it. It then waits briefly so the window is drawn, and starts the timer through which
 * a requested close takes effect. paint draws the picture at its origin and the caption centred
 * across the width.
 */
#include "app/CSplashScreen.h"
#include "presentation/TextShaper.h"
#include "presentation/ResourceImage.h"
#include "presentation/WindowShape.h"

CSplashScreen::CSplashScreen()
{
    setOpaque(true);
}

CSplashScreen::~CSplashScreen()
{
    stopTimer();
}

void CSplashScreen::showPicture(const juce::String& title, const juce::Image& newPicture, const juce::String& newCaption)
{
    caption = newCaption;
    picture = newPicture;
    setName(title);

    // Always on top before the window exists: on X11 JUCE cannot change that flag of a
    // live window and makes a new one, which would lose the outline.
    setAlwaysOnTop(true);
    setSize(picture.getWidth(), picture.getHeight());
    // The window is centred only when both coordinates are negative. Any other position, even one
    // with a single negative coordinate, is used as given.
    if (position.x < 0 && position.y < 0)
        centreWithSize(getWidth(), getHeight());
    else
        setTopLeftPosition(position);

    addToDesktop(0);
    shapeWindow();

    setVisible(startVisible);
    toFront(false);

    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    repaint();
    startTimer(50);
}

void CSplashScreen::shapeWindow()
{
    polyglade::applyWindowShape(*this, polyglade::opaqueOutline(picture));
}

void CSplashScreen::paint(juce::Graphics& g)
{
    g.setOpacity(1.0f);
    if (picture.isValid())
        g.drawImageAt(picture, 0, 0);

    if (caption.isNotEmpty())
    {
        const juce::Font font((float) captionHeight);
        g.setColour(juce::Colours::black);
        const float textWidth = polyglade::TextShaper::width(caption, font);
        const float baseline = (float) (getHeight() - captionBaselineFromBottom);
        // The box starts half the text width left of centre, at the baseline minus the ascent. A
        // window 400 wide and 300 high with 100 of text gives x 150 and a baseline at 240.
        polyglade::TextShaper::drawText(g, caption, font,
                                        { (float) getWidth() / 2.0f - textWidth / 2.0f, baseline - font.getAscent(),
                                          textWidth + 1.0f, font.getHeight() },
                                        juce::Justification::centredLeft);
    }
}

void CSplashScreen::timerCallback()
{
    // Nothing may touch a member after delete this, so the callback ends here.
    if (closeRequested)
        delete this;
}
