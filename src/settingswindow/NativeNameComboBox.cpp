/*
 * Replaces the combo box's popup with one built from custom items, so the list can show a tooltip
 * with the highlighted language's own name in its own font. Each Item reports highlight changes
 * from paint to showTipFor. showTipFor sets the font on the shared TipLook and shows the tip in
 * the box's own TooltipWindow, and TipLook then sizes and draws the tip in that font. The popup's
 * result callback hides the tip and selects the chosen id.
 */
#include "settingswindow/NativeNameComboBox.h"
#include "presentation/FontResolver.h"
#include "presentation/RightToLeftText.h"
#include "presentation/TextShaper.h"

namespace polyglade
{
// A tooltip look whose font is the one of the item it shows.
class NativeNameComboBox::TipLook : public juce::LookAndFeel_V4
{
public:
    juce::Font font { 17.0f };

    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> position,
                                          juce::Rectangle<int> area) override
    {
        // The tip is the shaped text width plus 14 wide and the font height plus 6 high; a 17-high
        // font gives 23. It is placed 12 pixels to the side of the pointer and 6 above or below
        // it, on the side towards the area's centre, then pushed inside the area.
        const int w = (int) std::ceil(TextShaper::width(text, font)) + 14;
        const int h = (int) std::ceil(font.getHeight()) + 6;
        return juce::Rectangle<int>(position.x > area.getCentreX() ? position.x - (w + 12) : position.x + 12,
                                    position.y > area.getCentreY() ? position.y - (h + 6) : position.y + 6, w, h)
            .constrainedWithin(area);
    }

    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override
    {
        // The colours come from the default look, so only the font sets this tip apart from other
        // tooltips.
        auto& defaults = juce::LookAndFeel::getDefaultLookAndFeel();
        g.fillAll(defaults.findColour(juce::TooltipWindow::backgroundColourId));
        g.setColour(defaults.findColour(juce::TooltipWindow::outlineColourId));
        g.drawRect(0, 0, width, height);
        g.setColour(defaults.findColour(juce::TooltipWindow::textColourId));
        TextShaper::drawText(g, text, font, juce::Rectangle<int>(width, height).toFloat(), juce::Justification::centred);
    }
};

// One item of the popup: drawn like a plain item; reports when it gains or loses the
// highlight.
class NativeNameComboBox::Item : public juce::PopupMenu::CustomComponent
{
public:
    Item(NativeNameComboBox& ownerList, int itemPosition, juce::String itemText, bool itemTicked)
        : juce::PopupMenu::CustomComponent(true), owner(&ownerList), position(itemPosition),
          text(std::move(itemText)), ticked(itemTicked)
    {
    }

    ~Item() override
    {
        // A tip still showing for this item is hidden when the popup destroys the item, since
        // paint may never see the highlight go.
        if (owner != nullptr && owner->shownTip() == position)
            owner->showTipFor(-1);
    }

    void getIdealSize(int& idealWidth, int& idealHeight) override
    {
        // The row height follows the box's own height, or 24 once the box is gone.
        getLookAndFeel().getIdealPopupMenuItemSize(text, false, owner != nullptr ? owner->getHeight() : 24,
                                                   idealWidth, idealHeight);
    }

    void paint(juce::Graphics& g) override
    {
        const bool highlighted = isItemHighlighted();
        getLookAndFeel().drawPopupMenuItem(g, getLocalBounds(), false, true, highlighted, ticked, false, text, {},
                                           nullptr, nullptr);
        // Highlight changes are noticed only while painting. shownHighlight makes each change
        // reach the owner once. Losing the highlight hides the tip only if the tip still belongs
        // to this item, so a neighbour that was just highlighted keeps its tip.
        if (highlighted != shownHighlight && owner != nullptr)
        {
            shownHighlight = highlighted;
            if (highlighted)
                owner->showTipFor(position);
            else if (owner->shownTip() == position)
                owner->showTipFor(-1);
        }
    }

private:
    // A SafePointer, so items that outlive the combo box do not touch it.
    juce::Component::SafePointer<NativeNameComboBox> owner;
    int position;
    juce::String text;
    bool ticked;
    bool shownHighlight = false;
};

NativeNameComboBox::NativeNameComboBox(const juce::String& name, juce::StringArray names, juce::StringArray fontNames,
                                       juce::StringArray english)
    : juce::ComboBox(name), nativeNames(std::move(names)), fonts(std::move(fontNames)),
      englishNames(std::move(english)), tipLook(std::make_unique<TipLook>())
{
    // The window has no parent and a delay of 0, so tips show at once through displayTip.
    tooltip = std::make_unique<juce::TooltipWindow>(nullptr, 0);
    tooltip->setLookAndFeel(tipLook.get());
}

NativeNameComboBox::~NativeNameComboBox()
{
    // The tip is hidden and the look is detached before the window is destroyed, so the window no
    // longer refers to tipLook while it is torn down.
    tooltip->hideTip();
    tooltip->setLookAndFeel(nullptr);
    tooltip.reset();
}

NativeNameComboBox::NativeTip NativeNameComboBox::tipFor(int position) const
{
    NativeTip tip;
    tip.text = nativeNames[position];
    tip.fontName = fonts[position];
    // The height is the one the font has for this text at scale 1; the font is then resolved for
    // the language's English name at that height.
    tip.height = fontHeightFor(tip.text, tip.fontName, false, 1.0f);
    tip.font = FontResolver::instance().fontFor(tip.fontName, englishNames[position], tip.height, false);
    return tip;
}

void NativeNameComboBox::showTipFor(int position)
{
    // Any position outside the names, including -1, hides the tip and clears shownPosition.
    if (position < 0 || position >= nativeNames.size())
    {
        shownPosition = -1;
        tooltip->hideTip();
        return;
    }
    shownPosition = position;
    const auto tip = tipFor(position);
    tipLook->font = tip.font;
    // The tip appears at the current mouse position, not at the item.
    tooltip->displayTip(juce::Desktop::getMousePosition(), tip.text);
}

void NativeNameComboBox::showPopup()
{
    juce::PopupMenu menu;
    const int selectedId = getSelectedId();
    for (int i = 0; i < getNumItems(); ++i)
    {
        const int id = getItemId(i);
        juce::PopupMenu::Item item;
        item.itemID = id;
        item.text = getItemText(i);
        item.isTicked = id == selectedId;
        // Item positions are id - 1, matching the indexes of the name arrays.
        item.customComponent = new Item(*this, id - 1, item.text, item.isTicked);
        menu.addItem(item);
    }

    auto& look = getLookAndFeel();
    menu.setLookAndFeel(&look);
    juce::Component::SafePointer<NativeNameComboBox> self(this);
    // The list's text label decides the popup's item height, as for any list.
    juce::Label* textLabel = nullptr;
    // The first Label child is taken as the box's text label.
    for (auto* child : getChildren())
        if ((textLabel = dynamic_cast<juce::Label*>(child)) != nullptr)
            break;
    auto options = textLabel != nullptr ? look.getOptionsForComboBoxPopupMenu(*this, *textLabel)
                                        : juce::PopupMenu::Options().withTargetComponent(this);
    menu.showMenuAsync(options,
                       [self](int result)
                       {
                           // The box may be deleted while the menu is open; the SafePointer is
                           // then null and the result is dropped.
                           if (self == nullptr)
                               return;
                           self->showTipFor(-1);
                           self->hidePopup();
                           // A result of 0 means the menu closed without a choice, so the
                           // selection stays as it was.
                           if (result != 0)
                               self->setSelectedId(result);
                       });
}
}
