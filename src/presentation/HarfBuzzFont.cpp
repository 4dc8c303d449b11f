/*
 * Opens a typeface's font file with HarfBuzz and turns glyph outlines into JUCE paths. forTypeface
 * keeps one HarfBuzzFont per typeface address in a process-wide map guarded by a mutex. The
 * constructor creates an hb_font at units-per-em scale and measures the factor from font units to
 * JUCE's height units. outline then runs HarfBuzz's draw callbacks into an OutlineSink, which
 * applies that factor and flips y. A face with no glyphs leaves the font invalid, and forTypeface
 * returns and caches null for it.
 */
#include "presentation/HarfBuzzFont.h"
#include <hb.h>
#include <map>
#include <mutex>

namespace polyglade
{
namespace
{
// Draw data handed to each callback: the path being filled and the factor from font units to
// height units.
struct OutlineSink
{
    juce::Path* path;
    float scale;
};

void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
{
    auto* sink = static_cast<OutlineSink*>(data);
    // Font files count y upwards; negating it gives JUCE's downward y, as in every callback here.
    sink->path->startNewSubPath(x * sink->scale, -y * sink->scale);
}

void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
{
    auto* sink = static_cast<OutlineSink*>(data);
    sink->path->lineTo(x * sink->scale, -y * sink->scale);
}

void quadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
{
    auto* sink = static_cast<OutlineSink*>(data);
    sink->path->quadraticTo(cx * sink->scale, -cy * sink->scale, x * sink->scale, -y * sink->scale);
}

void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
             float y, void*)
{
    auto* sink = static_cast<OutlineSink*>(data);
    sink->path->cubicTo(c1x * sink->scale, -c1y * sink->scale, c2x * sink->scale, -c2y * sink->scale,
                        x * sink->scale, -y * sink->scale);
}

void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*)
{
    static_cast<OutlineSink*>(data)->path->closeSubPath();
}

hb_draw_funcs_t* drawFuncs()
{
    // Built once by static initialisation and made immutable, so every font and thread shares the
    // same table.
    static hb_draw_funcs_t* funcs = []
    {
        auto* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, quadraticTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

struct Cache
{
    std::mutex lock;
    // Keeps each typeface alive, so that its address is never reused for another.
    std::map<juce::Typeface*, std::pair<juce::Typeface::Ptr, HarfBuzzFont::Ptr>> fonts;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}
}

HarfBuzzFont::Ptr HarfBuzzFont::forTypeface(const juce::Typeface::Ptr& typeface)
{
    if (typeface == nullptr)
        return nullptr;
    auto& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    if (auto found = c.fonts.find(typeface.get()); found != c.fonts.end())
        return found->second.second;

    HarfBuzzFont::Ptr result;
    FontFileData::Face face;
    if (FontFileData::find(typeface, face))
    {
        result = new HarfBuzzFont(std::move(face), typeface);
        if (!result->isValid())
            result = nullptr;
    }
    // Failures are cached too, so a missing file is looked up only once; the stored pointer keeps
    // the typeface's address from being reused.
    c.fonts[typeface.get()] = { typeface, result };
    return result;
}

HarfBuzzFont::HarfBuzzFont(FontFileData::Face face, const juce::Typeface::Ptr& typeface) : file(std::move(face))
{
    // READONLY mode makes HarfBuzz read file.bytes in place, which the `file` member keeps alive
    // for as long as `font` exists.
    auto* blob = hb_blob_create(static_cast<const char*>(file.bytes.getData()), (unsigned int) file.bytes.getSize(),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    auto* hbFace = hb_face_create(blob, (unsigned int) file.index);
    hb_blob_destroy(blob);
    // An unreadable or wrong face index yields a face with zero glyphs; `font` then stays null and
    // isValid is false.
    if (hb_face_get_glyph_count(hbFace) == 0)
    {
        hb_face_destroy(hbFace);
        return;
    }
    font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    const auto upem = (int) hb_face_get_upem(hb_font_get_face(font));
    // Setting the scale to units per em makes advances and outlines come out in raw font units,
    // which `scale` then converts.
    hb_font_set_scale(font, upem, upem);

    // The typeface's height unit in font units: JUCE divides by ascender minus descender,
    // and which table those come from differs between FreeType and GDI, so it is measured:
    // the advance of a glyph both know, in JUCE's units and in the file's.
    scale = 1.0f / (float) upem;
    // The first character the font maps that has positive widths on both sides sets the factor.
    // For example, a JUCE width of 0.7 for 'H' against an advance of 1400 gives 0.0005. If no
    // character qualifies, 1/upem stays.
    for (auto c : { (juce::juce_wchar) 'H', (juce::juce_wchar) 'n', (juce::juce_wchar) 0x0915, (juce::juce_wchar) 0x0E01,
                    (juce::juce_wchar) 0x05D0, (juce::juce_wchar) 0x0627, (juce::juce_wchar) 0x65E5,
                    (juce::juce_wchar) 0xAC00, (juce::juce_wchar) '0' })
    {
        const int glyph = glyphOf(c);
        if (glyph == 0)
            continue;
        const auto advance = hb_font_get_glyph_h_advance(font, (hb_codepoint_t) glyph);
        const float juceWidth = typeface->getStringWidth(juce::String::charToString(c));
        if (advance > 0 && juceWidth > 0.0f)
        {
            scale = juceWidth / (float) advance;
            break;
        }
    }
}

HarfBuzzFont::~HarfBuzzFont()
{
    if (font != nullptr)
        hb_font_destroy(font);
}

bool HarfBuzzFont::outline(int glyph, juce::Path& path) const
{
    if (font == nullptr)
        return false;
    OutlineSink sink { &path, scale };
    // Segments are appended to `path`, which is not cleared here, and the call reports true even
    // for a glyph with no outline.
    hb_font_get_glyph_shape(font, (hb_codepoint_t) glyph, drawFuncs(), &sink);
    return true;
}

int HarfBuzzFont::glyphOf(juce::juce_wchar c) const
{
    hb_codepoint_t glyph = 0;
    // Returns 0 both for an invalid font and for an unmapped character, the same number as the
    // missing-glyph box.
    if (font == nullptr || !hb_font_get_nominal_glyph(font, (hb_codepoint_t) c, &glyph))
        return 0;
    return (int) glyph;
}
}
