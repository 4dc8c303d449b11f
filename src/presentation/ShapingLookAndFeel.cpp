/*
 * Overrides the text-drawing hooks of juce::LookAndFeel_V4 so that labels, text buttons,
 * horizontal tabs, popup menu items and tooltips send their strings through TextShaper::drawText.
 * Each drawing method picks a colour and an area, sets the colour on the graphics context, then
 * hands text, font and rectangle to TextShaper, which draws in the context's colour. Menu
 * separators and vertical tab bars keep the base drawing. The popup item sizing and the tooltip
 * bounds measure with TextShaper::width, so the sizes they report match what the shaped drawing
 * takes.
 */
#include "presentation/ShapingLookAndFeel.h"
#include "presentation/TextShaper.h"

namespace polyglade
{
void ShapingLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // The background is filled in both states, so an edited label is cleared too.
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    // Disabled labels draw text and outline at half alpha.
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    // While the label is being edited no text is drawn here, only the outline.
    if (!label.isBeingEdited())
    {
        const auto font = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds()).toFloat();
        // The line limit is how many font heights fit the area, at least one. For example, a 40 px
        // high area with a 17 px font allows 2 lines, so a long text can wrap; a 15 px area allows
        // 1, so the text is squeezed instead.
        TextShaper::drawText(g, label.getText(), font, area, label.getJustificationType(),
                             juce::jmax(1, (int) (area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
        // Set after the text so that drawRect at the end strokes in the outline colour.
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }
    // Runs in every branch, with whichever colour was set last.
    g.drawRect(label.getLocalBounds());
}

void ShapingLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont(button, button.getHeight());
    g.setColour(button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    // The vertical indent is capped at 4 px. For example, height 10 gives 3 px and height 30 gives
    // min(4, 9) = 4 px.
    const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    const int cornerSize = juce::jmin(button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    // For example, a 100x24 button with a 15 px font: fontHeight 9, cornerSize 12, so leftIndent =
    // min(9, 2 + 12/2) = 8, or 2 + 12/4 = 5 when joined on the left.
    const int leftIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    // A button too narrow for its indents draws no text.
    if (textWidth > 0)
        TextShaper::drawText(g, button.getButtonText(), font,
                             juce::Rectangle<int>(leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2).toFloat(),
                             juce::Justification::centred, 2);
}

void ShapingLookAndFeel::drawTabButtonText(juce::TabBarButton& button, juce::Graphics& g, bool mouseOver, bool mouseDown)
{
    // Vertical tab bars keep the base drawing; the shaped path below handles only horizontal text.
    if (button.getTabbedButtonBar().isVertical())
    {
        juce::LookAndFeel_V4::drawTabButtonText(button, g, mouseOver, mouseDown);
        return;
    }
    const auto area = button.getTextArea().toFloat();
    auto font = getTabButtonFont(button, area.getHeight());
    // The underline marks keyboard focus.
    font.setUnderline(button.hasKeyboardFocus(false));

    juce::Colour colour;
    // Colour order: the front-tab colour if the button or this look specifies it, then the tab
    // text colour, else a colour contrasting with the tab background.
    if (button.isFrontTab() && (button.isColourSpecified(juce::TabbedButtonBar::frontTextColourId)
                                || isColourSpecified(juce::TabbedButtonBar::frontTextColourId)))
        colour = findColour(juce::TabbedButtonBar::frontTextColourId);
    else if (button.isColourSpecified(juce::TabbedButtonBar::tabTextColourId)
             || isColourSpecified(juce::TabbedButtonBar::tabTextColourId))
        colour = findColour(juce::TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting();
    // Disabled tabs at 0.3, hovered or pressed at 1.0, others at 0.8.
    const float alpha = button.isEnabled() ? ((mouseOver || mouseDown) ? 1.0f : 0.8f) : 0.3f;
    g.setColour(colour.withMultipliedAlpha(alpha));
    TextShaper::drawText(g, button.getButtonText().trim(), font, area, juce::Justification::centred, 1);
}

void ShapingLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // Separators draw exactly as the base does.
    if (isSeparator)
    {
        juce::LookAndFeel_V4::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                text, shortcutKeyText, icon, textColourToUse);
        return;
    }
    const auto textColour = textColourToUse == nullptr ? findColour(juce::PopupMenu::textColourId) : *textColourToUse;
    auto r = area.reduced(1);
    // Only an active item gets the highlight; inactive items draw their text at half alpha.
    if (isHighlighted && isActive)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        g.setColour(findColour(juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour(textColour.withMultipliedAlpha(isActive ? 1.0f : 0.5f));
    }
    // Side padding is at most 5 px; for example, a 60 px wide item gets 3 px.
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font is capped so the row holds 1.3 times its height; for example, a 22 px row caps it
    // at about 16.9 px.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);

    // The icon column is reserved even without an icon or tick, so the texts of all items start at
    // the same x.
    const auto iconArea = r.removeFromLeft(juce::roundToInt(maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // The extra gap follows only a real icon.
        r.removeFromLeft(juce::roundToInt(maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape(1.0f);
        // The tick is fitted into the icon column narrowed by a fifth of its width on each side.
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.reduced(iconArea.getWidth() / 5, 0), true));
    }
    if (hasSubMenu)
    {
        // The arrow is sized from the uncapped menu font's ascent, not from the capped font above.
        const float arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        // Taking the arrow from the right of r keeps the text area clear of it.
        const float x = (float) r.removeFromRight((int) arrowHeight).getX();
        const float halfHeight = (float) r.getCentreY();
        juce::Path path;
        path.startNewSubPath(x, halfHeight - arrowHeight * 0.5f);
        path.lineTo(x + arrowHeight * 0.6f, halfHeight);
        path.lineTo(x, halfHeight + arrowHeight * 0.5f);
        g.strokePath(path, juce::PathStrokeType(2.0f));
    }
    r.removeFromRight(3);
    TextShaper::drawText(g, text, font, r.toFloat(), juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight(small.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        // The shortcut shares the text rectangle, right-aligned, at 75% height and 95% width.
        TextShaper::drawText(g, shortcutKeyText, small, r.toFloat(), juce::Justification::centredRight, 1);
    }
}

void ShapingLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The base fills both outputs first; below, only the width can grow.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    if (isSeparator)
        return;
    // The shaped width in place of the unshaped one the base measured.
    auto font = getPopupMenuFont();
    // The same 1/1.3 cap as in drawPopupMenuItem, so the measure matches the drawing; for example,
    // a 26 px standard height caps the font at 20 px.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight((float) standardMenuItemHeight / 1.3f);
    // Never narrower than the base result; twice the item height is added for the icon column and
    // arrow.
    idealWidth = juce::jmax(idealWidth, (int) std::ceil(TextShaper::width(text, font)) + idealHeight * 2);
}

juce::Rectangle<int> ShapingLookAndFeel::getTooltipBounds(const juce::String& text, juce::Point<int> position,
                                                          juce::Rectangle<int> parentArea)
{
    const auto font = tooltipFont();
    // 14 px of horizontal and 6 px of vertical padding around the shaped text.
    const int w = (int) std::ceil(TextShaper::width(text, font)) + 14;
    const int h = (int) std::ceil(font.getHeight()) + 6;
    // The box goes on the side of the pointer away from the parent's centre, 12 px off
    // horizontally and 6 px vertically, then is pushed inside parentArea.
    return juce::Rectangle<int>(position.x > parentArea.getCentreX() ? position.x - (w + 12) : position.x + 12,
                                position.y > parentArea.getCentreY() ? position.y - (h + 6) : position.y + 6, w, h)
        .constrainedWithin(parentArea);
}

void ShapingLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds((float) width, (float) height);
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds, 5.0f);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    // Inset by half a pixel so the 1 px stroke stays inside the filled shape.
    g.drawRoundedRectangle(bounds.reduced(0.5f, 0.5f), 5.0f, 1.0f);
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    TextShaper::drawText(g, text, tooltipFont(), bounds, juce::Justification::centred, 1);
}
}
