#include "presentation/FontFileData.h"
#include "presentation/CarriedFont.h"

namespace polyglade
{
namespace
{
struct Registry
{
    std::mutex lock;
    // Keeps each typeface alive, so that its address is never reused for another.
    std::map<juce::Typeface*, std::pair<juce::Typeface::Ptr, std::shared_ptr<FontFileData::Face>>> faces;
    std::map<juce::String, std::shared_ptr<FontFileData::Face>> byName;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}
}

void FontFileData::remember(const juce::Typeface::Ptr& typeface, const void* data, size_t size)
{
    if (typeface == nullptr || data == nullptr || size == 0)
        return;
    auto face = std::make_shared<Face>();
    face->bytes.append(data, size);
    auto& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.faces[typeface.get()] = { typeface, face };
}

bool FontFileData::find(const juce::Typeface::Ptr& typeface, Face& face)
{
    if (typeface == nullptr)
        return false;
    auto& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (auto found = r.faces.find(typeface.get()); found != r.faces.end())
    {
        if (found->second.second == nullptr)
            return false;
        face = *found->second.second;
        return true;
    }

    std::shared_ptr<Face> result;
    const auto key = typeface->getName() + "|" + typeface->getStyle();
    if (auto known = r.byName.find(key); known != r.byName.end())
    {
        result = known->second;
    }
    else
    {
        auto candidate = std::make_shared<Face>();
        size_t size = 0;
        const void* carried = typeface->getName() == CarriedFont::family ? CarriedFont::data(size) : nullptr;
        if (carried != nullptr)
            candidate->bytes.append(carried, size);
        else if (!platformFind(typeface->getName(), typeface->getStyle(), *candidate))
            candidate = nullptr;
        r.byName[key] = candidate;
        result = candidate;
    }
    r.faces[typeface.get()] = { typeface, result };
    if (result == nullptr)
        return false;
    face = *result;
    return true;
}
}
