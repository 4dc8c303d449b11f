// The cost of shaping in the translation bubble: a text of 1,500 characters laid out as the
// bubble lays it out (line balancing tries widths from 480 down, each a full layout; then the
// final layout) and painted into an image of the bubble's size, shaped (HarfBuzz glyphs, drawn
// by id) against unshaped (JUCE's character-by-character layout). Cold is the first layout and
// paint of a script (fonts opened, glyph cache empty); warm is the median of later runs.
//
//   bench_shaping [runs]

#include "presentation/BubbleLayout.h"
#include "presentation/FontResolver.h"
#include "presentation/TextShaper.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace polyglade;

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

juce::String repeatedTo(const char* sentence, int length)
{
    const auto once = juce::String::fromUTF8(sentence);
    juce::String text;
    while (text.length() < length)
        text += once + " ";
    return text.substring(0, length);
}

using LayoutFunction = juce::TextLayout (*)(const juce::AttributedString&, float);

juce::TextLayout unshapedLayout(const juce::AttributedString& text, float width)
{
    juce::TextLayout layout;
    layout.createLayout(text, width);
    return layout;
}

// One bubble: balancing, final layout, paint. Returns milliseconds.
double bubbleOnce(const juce::AttributedString& text, LayoutFunction layoutOf)
{
    const auto start = Clock::now();
    const int width = balancedLayoutWidth(BubbleMeasures::baseLayoutWidth, 0, [&](int trialWidth)
    {
        const auto trial = layoutOf(text, (float) trialWidth);
        std::vector<float> lengths;
        for (int i = 0; i < trial.getNumLines(); ++i)
            lengths.push_back(trial.getLine(i).getLineBoundsX().getLength());
        return lengths;
    });
    const auto layout = layoutOf(text, (float) width);
    juce::Image image(juce::Image::ARGB, (int) layout.getWidth() + 60, (int) layout.getHeight() + 100, true);
    juce::Graphics g(image);
    layout.draw(g, { 30.0f, 50.0f, layout.getWidth(), layout.getHeight() });
    return millisecondsSince(start);
}
}

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    struct Case
    {
        const char* language;
        const char* font;
        float height;
        const char* sentence;
    };
    const Case cases[] = {
        { "English", "Century Gothic", 17.0f, "Good morning! The weather is very nice today, shall we go for a walk?" },
        { "Hindi", "Mangal", 22.0f, "सुप्रभात! आज मौसम बहुत अच्छा है, चलो टहलने चलते हैं। क्षत्रिय हिन्दी किताबें।" },
        { "Thai", "Angsana New", 26.0f, "สวัสดีตอนเช้า! วันนี้อากาศดีมาก ไปเดินเล่นกันเถอะ ที่นี่น้ำใส" },
        { "Japanese", "MS Gothic", 17.0f, "おはようございます！今日はとても良い天気ですね。散歩に行きましょう。" },
    };

    std::printf("bubble of 1500 characters, laid out (balanced) and painted; %d warm runs\n", runs);
    std::printf("%-10s %12s %12s %12s %12s %8s\n", "language", "unshaped", "shaped", "unshaped", "shaped", "warm");
    std::printf("%-10s %12s %12s %12s %12s %8s\n", "", "cold ms", "cold ms", "warm ms", "warm ms", "ratio");
    for (const auto& c : cases)
    {
        const auto text = repeatedTo(c.sentence, 1500);
        const auto font = FontResolver::instance().fontFor(c.font, c.language, c.height, false);
        // Every run a text of its own (the same one turned round by a few characters), as every
        // translation is: nothing is reused but fonts and glyph outlines.
        auto bubbleText = [&](int turn)
        {
            const auto turned = text.substring(turn) + text.substring(0, turn);
            juce::AttributedString attributed;
            attributed.setWordWrap(juce::AttributedString::byWord);
            attributed.setJustification(juce::Justification::centredLeft);
            FontResolver::instance().appendWithFallback(attributed, turned, font, c.height, c.language,
                                                        juce::Colours::black);
            return attributed;
        };

        const double unshapedCold = bubbleOnce(bubbleText(0), unshapedLayout);
        const double shapedCold = bubbleOnce(bubbleText(0), TextShaper::layout);
        std::vector<double> unshaped, shaped;
        for (int i = 1; i <= runs; ++i)
        {
            const auto attributed = bubbleText(i * 7);
            unshaped.push_back(bubbleOnce(attributed, unshapedLayout));
            shaped.push_back(bubbleOnce(attributed, TextShaper::layout));
        }
        std::printf("%-10s %12.1f %12.1f %12.2f %12.2f %8.2f\n", c.language, unshapedCold, shapedCold, median(unshaped),
                    median(shaped), median(shaped) / median(unshaped));
    }
    return 0;
}
