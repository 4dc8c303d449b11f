#pragma once
#include <functional>
#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace polyglade
{
// The translation bubble's measures, in pixels.
namespace BubbleMeasures
{
inline constexpr int minimumContentWidth = 200;
inline constexpr int labelPadding = 16;     // the content is at least this much wider than the label
inline constexpr int minimumLabelArea = 20;
inline constexpr int labelAreaPadding = 8;  // label area = label height + this, at least minimumLabelArea
inline constexpr int contentPadding = 16;   // around the text, added to its width and height
inline constexpr int frame = 30;            // bubble = content + frame, rounded up to even
inline constexpr int pointerOffsetX = 9;
inline constexpr int pointerOffsetY = 21;
inline constexpr int baseLayoutWidth = 480;
inline constexpr int balancingStep = 10;
inline constexpr float balancedLastLine = 0.9f; // last line / line before it that counts as balanced
inline constexpr int buttonInset = 6;
inline constexpr int skinCorner = 16;
}

// A monitor: its whole area and its work area (without taskbars), in screen coordinates.
struct MonitorArea
{
    juce::Rectangle<int> total, work;
};

// The content's minimum width: 200, or the label's width + 16 when that is more.
int minimumContentWidthFor(int labelWidth);

// The height of the label area: 0 without a label, else label height + 8, at least 20.
int labelAreaFor(bool hasLabel, int labelHeight);

// The content size for a laid-out text: width = text width + 16, at least the minimum
// content width; height = text height + header + label area + 16. Fractional text sizes
// round up, so that the text is never clipped.
juce::Point<int> contentSizeFor(float textWidth, float textHeight, int minimumContentWidth, int headerHeight,
                                int labelArea);

// The bubble's size for a content size: content + 30 in each direction, rounded up to even.
juce::Point<int> bubbleSizeFor(juce::Point<int> contentSize);

// How much the layout widens for a translation font scale factor: only enlargements widen it,
// by half their amount.
float layoutScaleFor(float translationFontScaleFactor);

// The layout width: 480 x the layout scale, truncated, but at least the label width.
int layoutWidthFor(float translationFontScaleFactor, int labelWidth);

// Line balancing: tries widths from `layoutWidth` down in steps of 10 while they stay above
// half the layout width and above the label width; the first trial that gives one line, or
// whose last line is more than 0.9 of the line before it, wins; otherwise the trial with the
// best such ratio. `lineLengths` lays the text out at a width and returns its lines' lengths.
int balancedLayoutWidth(int layoutWidth, int labelWidth, const std::function<std::vector<float>(int width)>& lineLengths);

// Where the bubble goes for a point (the pointer, or the saved position): 9 right of and 21
// below it, kept inside the work area of the monitor that holds the point (the nearest monitor
// when none does). Past the right edge it moves left; past the bottom it moves up, or starts at
// the area's top when it is taller than the area; it never starts left of or above the area.
juce::Rectangle<int> placeBubble(juce::Point<int> point, juce::Point<int> bubbleSize,
                                 const std::vector<MonitorArea>& monitors);

// How the skin's edges and centre are tiled for a bubble of width x height.
struct SkinTiles
{
    int tileWidth = 0, tileHeight = 0; // the largest divisors of the inner width and height within the skin's edges
    int columns = 0, rows = 0;         // tiles across the inner width and down the inner height
};
SkinTiles skinTilesFor(int width, int height, int skinWidth = 200, int skinHeight = 100);

// The largest divisor of n that is not above limit (1 for n < 1).
int largestDivisorNotAbove(int n, int limit);

// Lines for a right-to-left text in visual order (sentences in reading order, each with its
// sentence mark at its left end, as the visual-order conversion leaves them). A layout that
// wraps from left to right would put a long sentence's end above its beginning, and two
// sentences sharing a line in the wrong order; here every given line and every sentence starts
// a line, and a sentence wider than `width` is cut at spaces from its right end, where reading
// begins. A word wider than `width` gets a line of its own.
juce::StringArray wrapRightToLeft(const juce::String& visualText, float width,
                                  const std::function<float(const juce::String&)>& measure);

// The bubble's background at width x height, copied pixel for pixel from the skin (corners of
// 16 pixels, edges and centre tiled without scaling).
juce::Image renderBubbleSkin(const juce::Image& skin, int width, int height);
}
