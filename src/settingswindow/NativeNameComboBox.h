#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace polyglade
{
// The interface-language list: while its popup is open, the highlighted item shows a
// tooltip beside the pointer with the language's own name, in the language's own font
// and at that font's height, at once and until the item loses the highlight.
class NativeNameComboBox : public juce::ComboBox
{
public:
    // `nativeNames` and `fonts` by item position (item id - 1); `englishNames` the
    // languages the fonts are resolved for.
    NativeNameComboBox(const juce::String& name, juce::StringArray nativeNames, juce::StringArray fonts,
                       juce::StringArray englishNames);
    ~NativeNameComboBox() override;

    struct NativeTip
    {
        juce::String text;
        juce::String fontName;
        float height = 0.0f;
        juce::Font font;
    };
    // What the tooltip of the item at `position` shows.
    NativeTip tipFor(int position) const;

    // Shows or hides the tooltip of the item at `position` (-1 hides).
    void showTipFor(int position);
    int shownTip() const { return shownPosition; }
    juce::TooltipWindow& tipWindow() { return *tooltip; }

    void showPopup() override;

private:
    class Item;
    class TipLook;
    juce::StringArray nativeNames, fonts, englishNames;
    std::unique_ptr<TipLook> tipLook;
    std::unique_ptr<juce::TooltipWindow> tooltip;
    int shownPosition = -1;
};
}
