#include "../TestHost.h"
#include <gtest/gtest.h>

// The interface-language list's popup on a real display: the item under the highlight
// shows its language's own name as a tooltip, and hides it when it loses the highlight.

using namespace polyglade;

namespace
{
void collectItems(juce::Component& parent, juce::Array<juce::PopupMenu::CustomComponent*>& items)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* item = dynamic_cast<juce::PopupMenu::CustomComponent*>(child))
            items.add(item);
        collectItems(*child, items);
    }
}

juce::Array<juce::PopupMenu::CustomComponent*> popupItems()
{
    juce::Array<juce::PopupMenu::CustomComponent*> items;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collectItems(*desktop.getComponent(i), items);
    return items;
}

template <typename Predicate>
bool deliverUntil(Predicate done, int milliseconds = 3000)
{
    for (int waited = 0; waited < milliseconds && !done(); waited += 20)
        test::deliverPendingMessages(20);
    return done();
}
}

TEST(NativeNamePopup, TheHighlightedItemShowsItsNativeNameAndHidesItAgain)
{
    if (!test::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    test::SystemFribidi fribidi;
    test::FakeSettingsOwner owner("English");
    auto tabs = owner.makeTabs();
    tabs->setCurrentTabIndex(tabs->tabIndexOfPage(2), false);
    tabs->addToDesktop(0);
    tabs->setVisible(true);
    auto* list = tabs->interfacePage()->interfaceLanguageList;
    auto& catalog = *owner.settings->interfaceCatalog;

    struct Case
    {
        const char* language;
        const char* nativeName;
        bool visual;
    };
    for (const auto& c : { Case { "Hindi", "हिन्दी", false }, Case { "Hebrew", "עברית", true },
                           Case { "German", "Deutsch", false } })
    {
        SCOPED_TRACE(c.language);
        // A popup of its own for each item: on a display without a window manager the
        // test process never becomes the active program, and JUCE closes an inactive
        // program's popups after a few hundred milliseconds.
        // On a busy machine that close can come before the tip: then the popup is opened
        // again, a few times at most (more under the sanitizers, which slow JUCE down).
        const int position = catalog.indexOfInterfaceLanguage(c.language);
        juce::Component::SafePointer<juce::PopupMenu::CustomComponent> item;
        bool tipShown = false;
        for (int attempt = 0; attempt < 8 && !tipShown; ++attempt)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            deliverUntil([] { return popupItems().isEmpty(); });
            list->showPopup();
            ASSERT_TRUE(deliverUntil([] { return popupItems().size() == 52; })) << "the popup shows all languages";
            item = popupItems()[position];
            ASSERT_NE(item, nullptr);
            item->setHighlighted(true);
            tipShown = deliverUntil([&] {
                return item == nullptr || (list->shownTip() == position && list->tipWindow().isVisible());
            }) && item != nullptr;
        }
        ASSERT_TRUE(tipShown) << "the highlighted item's tip shows";
        const auto expected = juce::String::fromUTF8(c.nativeName);
        EXPECT_EQ(list->tipWindow().getTipFor(*list).isEmpty(), true) << "the list itself has no tooltip";
        EXPECT_EQ(list->tipFor(position).text, c.visual ? toVisualOrder(expected) : expected);

        if (item != nullptr)
            item->setHighlighted(false);
        EXPECT_TRUE(deliverUntil([&] { return list->shownTip() == -1 && !list->tipWindow().isVisible(); }))
            << "the tooltip goes with the highlight";
        juce::PopupMenu::dismissAllActiveMenus();
        deliverUntil([] { return popupItems().isEmpty(); });
    }

    juce::PopupMenu::dismissAllActiveMenus();
    test::deliverPendingMessages(100);
    EXPECT_FALSE(list->tipWindow().isVisible());
    tabs->removeFromDesktop();
}
