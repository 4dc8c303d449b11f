#include "presentation/BubbleLayout.h"
#include "presentation/SentenceMarks.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace polyglade
{
using namespace BubbleMeasures;

namespace
{
int roundUpToEven(int value)
{
    return value + (value & 1);
}

long long distanceSquared(juce::Point<int> point, const juce::Rectangle<int>& area)
{
    const auto nearest = area.getConstrainedPoint(point);
    const long long dx = point.x - nearest.x, dy = point.y - nearest.y;
    return dx * dx + dy * dy;
}

// Copies a block of pixels unchanged; both images are ARGB.
void copyPixels(juce::Image::BitmapData& target, int tx, int ty, const juce::Image::BitmapData& source, int sx,
                int sy, int width, int height)
{
    for (int row = 0; row < height; ++row)
        std::memcpy(target.getPixelPointer(tx, ty + row), source.getPixelPointer(sx, sy + row),
                    (size_t) width * (size_t) target.pixelStride);
}
}

int minimumContentWidthFor(int labelWidth)
{
    return labelWidth > 0 ? std::max(minimumContentWidth, labelWidth + labelPadding) : minimumContentWidth;
}

int labelAreaFor(bool hasLabel, int labelHeight)
{
    return hasLabel ? std::max(minimumLabelArea, labelHeight + labelAreaPadding) : 0;
}

juce::Point<int> contentSizeFor(float textWidth, float textHeight, int minimumWidth, int headerHeight, int labelArea)
{
    const int width = std::max((int) std::ceil(textWidth) + contentPadding, minimumWidth);
    const int height = (int) std::ceil(textHeight) + headerHeight + labelArea + contentPadding;
    return { width, height };
}

juce::Point<int> bubbleSizeFor(juce::Point<int> contentSize)
{
    return { roundUpToEven(contentSize.x + frame), roundUpToEven(contentSize.y + frame) };
}

float layoutScaleFor(float translationFontScaleFactor)
{
    return translationFontScaleFactor > 1.0f ? 1.0f + (translationFontScaleFactor - 1.0f) / 2.0f : 1.0f;
}

int layoutWidthFor(float translationFontScaleFactor, int labelWidth)
{
    return std::max((int) ((float) baseLayoutWidth * layoutScaleFor(translationFontScaleFactor)), labelWidth);
}

int balancedLayoutWidth(int layoutWidth, int labelWidth, const std::function<std::vector<float>(int width)>& lineLengths)
{
    const float lowest = std::max((float) layoutWidth / 2.0f, (float) labelWidth);
    int bestWidth = layoutWidth;
    float bestRatio = -1.0f;

    for (int width = layoutWidth; (float) width > lowest; width -= balancingStep)
    {
        const auto lines = lineLengths(width);
        if (lines.size() < 2)
            return width;

        const float last = lines[lines.size() - 1], beforeLast = lines[lines.size() - 2];
        const float ratio = beforeLast > 0.0f ? last / beforeLast : 1.0f;
        if (ratio > balancedLastLine)
            return width;
        if (ratio > bestRatio)
        {
            bestRatio = ratio;
            bestWidth = width;
        }
    }
    return bestWidth;
}

juce::Rectangle<int> placeBubble(juce::Point<int> point, juce::Point<int> bubbleSize,
                                 const std::vector<MonitorArea>& monitors)
{
    juce::Rectangle<int> bubble(point.x + pointerOffsetX, point.y + pointerOffsetY, bubbleSize.x, bubbleSize.y);
    if (monitors.empty())
        return bubble;

    const MonitorArea* monitor = nullptr;
    for (const auto& m : monitors)
        if (m.total.contains(point))
        {
            monitor = &m;
            break;
        }
    if (monitor == nullptr)
    {
        // A saved position on a monitor that has gone: the nearest one.
        long long nearest = std::numeric_limits<long long>::max();
        for (const auto& m : monitors)
            if (const auto d = distanceSquared(point, m.total); d < nearest)
            {
                nearest = d;
                monitor = &m;
            }
    }

    const auto area = monitor->work;
    if (bubble.getRight() > area.getRight())
        bubble.setX(area.getRight() - bubble.getWidth());
    if (bubble.getBottom() > area.getBottom())
        bubble.setY(bubble.getHeight() > area.getHeight() ? area.getY() : area.getBottom() - bubble.getHeight());
    // Never off the area's left or top edge, where nothing of it could be seen or dragged back.
    bubble.setX(std::max(bubble.getX(), area.getX()));
    bubble.setY(std::max(bubble.getY(), area.getY()));
    return bubble;
}

namespace
{
bool startsSentence(const juce::String& text, int i)
{
    // A mark between digits belongs to a number; a run of marks ends one sentence.
    if (i <= 0 || !isSentenceMark(text[i]) || isSentenceMark(text[i - 1]))
        return false;
    return !juce::CharacterFunctions::isDigit(text[i - 1])
        && !(i + 1 < text.length() && juce::CharacterFunctions::isDigit(text[i + 1]));
}
}

juce::StringArray wrapRightToLeft(const juce::String& visualText, float width,
                                  const std::function<float(const juce::String&)>& measure)
{
    juce::StringArray lines;
    for (const auto& paragraph : juce::StringArray::fromLines(visualText))
    {
        if (paragraph.trim().isEmpty())
        {
            lines.add({});
            continue;
        }
        juce::StringArray sentences;
        int start = 0;
        for (int i = 1; i < paragraph.length(); ++i)
            if (startsSentence(paragraph, i))
            {
                sentences.add(paragraph.substring(start, i));
                start = i;
            }
        sentences.add(paragraph.substring(start));

        for (auto sentence : sentences)
        {
            sentence = sentence.trim();
            while (sentence.isNotEmpty())
            {
                if (measure(sentence) <= width)
                {
                    lines.add(sentence);
                    break;
                }
                // The longest right end that fits, cut at a space.
                int cut = -1;
                for (int i = sentence.indexOfChar(' '); i >= 0; i = sentence.indexOfChar(i + 1, ' '))
                    if (measure(sentence.substring(i + 1)) <= width)
                    {
                        cut = i;
                        break;
                    }
                if (cut < 0)
                    cut = sentence.lastIndexOfChar(' ');
                if (cut < 0)
                {
                    lines.add(sentence);
                    break;
                }
                lines.add(sentence.substring(cut + 1).trim());
                sentence = sentence.substring(0, cut).trim();
            }
        }
    }
    return lines;
}

int largestDivisorNotAbove(int n, int limit)
{
    if (n < 1 || limit < 1)
        return 1;
    for (int d = std::min(n, limit); d > 1; --d)
        if (n % d == 0)
            return d;
    return 1;
}

SkinTiles skinTilesFor(int width, int height, int skinWidth, int skinHeight)
{
    SkinTiles tiles;
    const int innerWidth = std::max(0, width - 2 * skinCorner);
    const int innerHeight = std::max(0, height - 2 * skinCorner);
    tiles.tileWidth = largestDivisorNotAbove(innerWidth, skinWidth - 2 * skinCorner);
    tiles.tileHeight = largestDivisorNotAbove(innerHeight, skinHeight - 2 * skinCorner);
    tiles.columns = innerWidth / tiles.tileWidth;
    tiles.rows = innerHeight / tiles.tileHeight;
    return tiles;
}

juce::Image renderBubbleSkin(const juce::Image& skin, int width, int height)
{
    const int c = skinCorner;
    if (!skin.isValid() || width < 2 * c || height < 2 * c || skin.getWidth() <= 2 * c || skin.getHeight() <= 2 * c)
        return {};

    const auto source = skin.convertedToFormat(juce::Image::ARGB);
    juce::Image result(juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to(result, juce::Image::BitmapData::readWrite);

    const int sw = source.getWidth(), sh = source.getHeight();
    const auto tiles = skinTilesFor(width, height, sw, sh);
    const int tw = tiles.tileWidth, th = tiles.tileHeight;

    copyPixels(to, 0, 0, from, 0, 0, c, c);
    copyPixels(to, width - c, 0, from, sw - c, 0, c, c);
    copyPixels(to, 0, height - c, from, 0, sh - c, c, c);
    copyPixels(to, width - c, height - c, from, sw - c, sh - c, c, c);

    for (int i = 0; i < tiles.columns; ++i)
    {
        copyPixels(to, c + i * tw, 0, from, c, 0, tw, c);
        copyPixels(to, c + i * tw, height - c, from, c, sh - c, tw, c);
    }
    for (int j = 0; j < tiles.rows; ++j)
    {
        copyPixels(to, 0, c + j * th, from, 0, c, c, th);
        copyPixels(to, width - c, c + j * th, from, sw - c, c, c, th);
    }
    const int cx = sw / 2 - tw / 2, cy = sh / 2 - th / 2;
    for (int j = 0; j < tiles.rows; ++j)
        for (int i = 0; i < tiles.columns; ++i)
            copyPixels(to, c + i * tw, c + j * th, from, cx, cy, tw, th);
    return result;
}
}
