/*
 * Finds the file and face index of an installed font through fontconfig and reads that whole file
 * into the face.
 */
#include "presentation/FontFileData.h"
#include <fontconfig/fontconfig.h>

namespace polyglade
{
bool FontFileData::platformFind(const juce::String& family, const juce::String& style, Face& face)
{
    if (FcInit() == FcFalse)
        return false;
    auto* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*) family.toRawUTF8());
    if (style.isNotEmpty())
        FcPatternAddString(pattern, FC_STYLE, (const FcChar8*) style.toRawUTF8());
    auto* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
    auto* list = FcFontList(nullptr, pattern, objects);
    // A family listed without that exact style name: take its regular face.
    if ((list == nullptr || list->nfont == 0) && style.isNotEmpty())
    {
        if (list != nullptr)
            FcFontSetDestroy(list);
        // Retries with the family alone; the first face listed is then taken, whatever its style.
        FcPatternDel(pattern, FC_STYLE);
        list = FcFontList(nullptr, pattern, objects);
    }

    juce::File file;
    int index = 0;
    if (list != nullptr)
    {
        // Stops at the first listed font that reports a file path; an empty File means none found
        // yet.
        for (int i = 0; i < list->nfont && file == juce::File(); ++i)
        {
            FcChar8* path = nullptr;
            int faceIndex = 0;
            if (FcPatternGetString(list->fonts[i], FC_FILE, 0, &path) == FcResultMatch)
            {
                // A font without an index entry keeps face 0.
                FcPatternGetInteger(list->fonts[i], FC_INDEX, 0, &faceIndex);
                file = juce::File(juce::String::fromUTF8((const char*) path));
                index = faceIndex;
            }
        }
        FcFontSetDestroy(list);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    // Fails when no font was listed, the file is gone, or it reads empty.
    if (!file.existsAsFile() || !file.loadFileAsData(face.bytes) || face.bytes.isEmpty())
        return false;
    face.index = index;
    return true;
}
}
