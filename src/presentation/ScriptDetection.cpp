/*
 * Maps language names, single characters and scripts onto one another for font choice.
 * scriptOfLanguage reads a fixed name table, and scriptOfCharacter tests code-point ranges in a
 * fixed order. languageOfScript goes back from a script to a name that scriptOfLanguage maps to
 * that same script. sampleCharactersFor uses the language's script to choose between the Arabic
 * alphabet, the Hebrew alphabet, or a per-language row of extra letters. Such a row sits on a
 * Latin base, a Cyrillic base or no base.
 */
#include "presentation/ScriptDetection.h"
#include <map>

namespace polyglade
{
namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Both bounds are inclusive.
bool within(juce::juce_wchar c, juce::juce_wchar first, juce::juce_wchar last)
{
    return c >= first && c <= last;
}

bool isChineseCharacterOrPunctuation(juce::juce_wchar c)
{
    // These are the ranges shared by Chinese, Japanese and Korean text. scriptOfCharacter tests
    // them only after the Korean and Japanese ranges.
    return within(c, 0x2E80, 0x2FDF) || within(c, 0x3000, 0x303F) || within(c, 0x3200, 0x33FF)
        || within(c, 0x3400, 0x4DBF) || within(c, 0x4E00, 0x9FFF) || within(c, 0xF900, 0xFAFF)
        || within(c, 0xFE30, 0xFE4F) || within(c, 0xFF00, 0xFF65) || within(c, 0xFFE0, 0xFFEF)
        || within(c, 0x20000, 0x2FFFF);
}

bool isCjk(Script script)
{
    // These are the only scripts a context may pass on to a shared Chinese character.
    return script == Script::simplifiedChinese || script == Script::traditionalChinese || script == Script::japanese
        || script == Script::korean;
}
}

// The representative language of a script, for scripts reached through a text's characters.
const char* languageOfScript(Script script)
{
    // Each name returned is a key of scriptOfLanguage's table that maps back to the same script,
    // so the round trip holds for every script. Latin gives "English", which is missing from that
    // table and so maps back to Latin as well.
    switch (script)
    {
    case Script::arabic: return "Arabic";
    case Script::hebrew: return "Hebrew";
    case Script::devanagari: return "Hindi";
    case Script::thai: return "Thai";
    case Script::simplifiedChinese: return "Simplified Chinese";
    case Script::traditionalChinese: return "Chinese Traditional";
    case Script::japanese: return "Japanese";
    case Script::korean: return "Korean";
    case Script::latin: break;
    }
    return "English";
}

Script scriptOfLanguage(const juce::String& englishName)
{
    // Keys compare case-sensitively, so "arabic" falls to Latin. Greek, Russian and any other name
    // missing here also count as Latin.
    static const std::map<juce::String, Script> scripts {
        { "Arabic", Script::arabic },
        { "Persian", Script::arabic },
        { "Urdu", Script::arabic },
        { "Hebrew", Script::hebrew },
        { "Yiddish", Script::hebrew },
        { "Hindi", Script::devanagari },
        { "Thai", Script::thai },
        { "Simplified Chinese", Script::simplifiedChinese },
        { "Chinese Traditional", Script::traditionalChinese },
        { "Japanese", Script::japanese },
        { "Korean", Script::korean },
    };
    auto found = scripts.find(englishName);
    return found != scripts.end() ? found->second : Script::latin;
}

Script scriptOfCharacter(juce::juce_wchar c, Script context)
{
    // The ranges are tested in this order, and the first one that matches decides.
    if (within(c, 0x0590, 0x05FF) || within(c, 0xFB1D, 0xFB4F))
        return Script::hebrew;
    if (within(c, 0x0600, 0x06FF) || within(c, 0x0750, 0x077F) || within(c, 0x08A0, 0x08FF)
        || within(c, 0xFB50, 0xFDFF) || within(c, 0xFE70, 0xFEFF))
        return c == 0xFEFF ? Script::latin : Script::arabic;
    if (within(c, 0x0900, 0x097F) || within(c, 0xA8E0, 0xA8FF))
        return Script::devanagari;
    if (within(c, 0x0E00, 0x0E7F))
        return Script::thai;
    if (within(c, 0x1100, 0x11FF) || within(c, 0x3130, 0x318F) || within(c, 0xA960, 0xA97F)
        || within(c, 0xAC00, 0xD7FF))
        return Script::korean;
    if (within(c, 0x3040, 0x30FF) || within(c, 0x31F0, 0x31FF) || within(c, 0xFF66, 0xFF9F))
        return Script::japanese;
    if (isChineseCharacterOrPunctuation(c))
        return isCjk(context) ? context : Script::simplifiedChinese;
    return Script::latin;
}

juce::String sampleCharactersFor(const juce::String& englishName)
{
    static const char* const basicLatin = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,;:!?'\"()-";
    static const char* const cyrillic = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя«»";
    static const char* const arabic = "ابتثجحخدذرزسشصضطظعغفقكلمنهويءآأؤإئىة،؛؟٠١٢٣٤٥٦٧٨٩";
    static const char* const hebrew = "אבגדהוזחטיכךלמםנןסעפףצץקרשת־׳״";

    // Letters beyond the basic ones, per language; the closing row has no language.
    enum Base { own, latinBase, cyrillicBase };
    struct Sample
    {
        const char* language;
        const char* letters;
        Base base;
    };
    static const Sample samples[] = {
        { "Afrikaans", "êëïôûáéíóúÊËÏÔÛ", latinBase },
        { "Albanian", "çëÇË", latinBase },
        { "Catalan", "àèéíïòóúüçÀÈÉÍÏÒÓÚÜÇ·", latinBase },
        { "Croatian", "čćđšžČĆĐŠŽ", latinBase },
        { "Czech", "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ", latinBase },
        { "Danish", "æøåÆØÅ", latinBase },
        { "Dutch", "éëïóöüÉËÏÓÖÜ", latinBase },
        { "English", "", latinBase },
        { "Estonian", "äöõüšžÄÖÕÜŠŽ", latinBase },
        { "Filipino", "ñÑ", latinBase },
        { "Finnish", "äöåšžÄÖÅŠŽ", latinBase },
        { "French", "àâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ«»", latinBase },
        { "Galician", "áéíñóúüÁÉÍÑÓÚÜ", latinBase },
        { "German", "äöüßÄÖÜ„“", latinBase },
        { "Hungarian", "áéíóöőúüűÁÉÍÓÖŐÚÜŰ", latinBase },
        { "Icelandic", "áðéíóúýþæöÁÐÉÍÓÚÝÞÆÖ", latinBase },
        { "Indonesian", "", latinBase },
        { "Irish", "áéíóúÁÉÍÓÚ", latinBase },
        { "Italian", "àèéìíîòóùúÀÈÉÌÒÙ", latinBase },
        { "Kiswahili", "", latinBase },
        { "Latvian", "āčēģīķļņšūžĀČĒĢĪĶĻŅŠŪŽ", latinBase },
        { "Lithuanian", "ąčęėįšųūžĄČĘĖĮŠŲŪŽ", latinBase },
        { "Malay", "", latinBase },
        { "Maltese", "ċġħżàèìòùĊĠĦŻ", latinBase },
        { "Norwegian", "æøåÆØÅ", latinBase },
        { "Polish", "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ", latinBase },
        { "Portuguese", "áâãàçéêíóôõúÁÂÃÀÇÉÊÍÓÔÕÚ", latinBase },
        { "Romanian", "ăâîșțşţĂÂÎȘȚŞŢ„”", latinBase },
        { "Slovak", "áäčďéíĺľňóôŕšťúýžÁÄČĎÉÍĹĽŇÓÔŔŠŤÚÝŽ", latinBase },
        { "Slovenian", "čšžČŠŽ", latinBase },
        { "Spanish", "áéíñóúüÁÉÍÑÓÚÜ¿¡", latinBase },
        { "Swedish", "åäöÅÄÖ", latinBase },
        { "Turkish", "çğıİöşüÇĞÖŞÜ", latinBase },
        { "Vietnamese",
          "ăâđêôơưĂÂĐÊÔƠƯàảãáạằẳẵắặầẩẫấậèẻẽéẹềểễếệìỉĩíịòỏõóọồổỗốộờởỡớợùủũúụừửữứựỳỷỹýỵ"
          "ÀẢÃÁẠẰẲẴẮẶẦẨẪẤẬÈẺẼÉẸỀỂỄẾỆÌỈĨÍỊÒỎÕÓỌỒỔỖỐỘỜỞỠỚỢÙỦŨÚỤỪỬỮỨỰỲỶỸÝỴ",
          latinBase },
        { "Welsh", "âêîôûŵŷäëïöüÿáéíóúẁẃẅỳÂÊÎÔÛŴŶ", latinBase },
        { "Greek", "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρσςτυφχψωάέήίόύώϊϋΐΰΆΈΉΊΌΎΏ·«»", own },
        { "Russian", "Ёё", cyrillicBase },
        { "Belarusian", "ЁёІіЎў", cyrillicBase },
        { "Bulgarian", "", cyrillicBase },
        { "Ukrainian", "ЄєІіЇїҐґʼ", cyrillicBase },
        { "Macedonian", "ЃѓЅѕЈјЉљЊњЌќЏџ", cyrillicBase },
        { "Serbian", "ЂђЈјЉљЊњЋћЏџ", cyrillicBase },
        { "Hindi",
          "अआइईउऊऋएऐओऔकखगघङचछजझञटठडढणतथदधनपफबभमयरलवशषसहािीुूृेैोौंःँ़्।॥०१२३४५६७८९", own },
        { "Thai",
          "กขฃคฅฆงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรฤลฦวศษสหฬอฮฯะัาำิีึืฺุู฿เแโใไๅๆ็่้๊๋์ํ๐๑๒๓๔๕๖๗๘๙", own },
        { "Simplified Chinese", "的一是不了人我在有他这为们说国语门见长马鸟鱼东车问间简体中文，。、！？：；“”（）", own },
        { "Chinese Traditional", "的一是不了人我在有他這為們說國語門見長馬鳥魚東車問間體臺灣繁中文，。、！？：；「」（）",
          own },
        { "Japanese",
          "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげござじずぜぞだ"
          "でどばびぶべぼぱぴぷぺぽゃゅょっアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリ"
          "ルレロワヲンーヴ日本語漢字、。「」！？",
          own },
        { "Korean", "가나다라마바사아자차카타파하한국어글안녕하세요습니다는은이를을의에서했었겠각낙닭값ㄱㄴㄷ，。!?", own },
        { nullptr, nullptr, own },
    };

    juce::String sample;
    const auto script = scriptOfLanguage(englishName);
    // The script is checked first, so Arabic, Persian, Urdu, Hebrew and Yiddish return before the
    // table is searched.
    if (script == Script::arabic)
    {
        sample = utf8(arabic);
        // The positional forms and lam-alef ligatures the visual-order conversion writes.
        for (juce::juce_wchar c = 0xFE80; c <= 0xFEFC; ++c)
            sample += juce::String::charToString(c);
        // Only Persian and Urdu reach this branch. They add their extra letters and digits, plus
        // four fixed ranges holding 24 code points in all, on top of the 125 from the loop above.
        if (englishName != "Arabic")
        {
            sample += utf8("پچژگکی۰۱۲۳۴۵۶۷۸۹\u200C");
            for (auto range : { std::pair<int, int> { 0xFB56, 0xFB59 }, { 0xFB7A, 0xFB7D }, { 0xFB8A, 0xFB95 },
                                { 0xFBFC, 0xFBFF } })
                for (int c = range.first; c <= range.second; ++c)
                    sample += juce::String::charToString((juce::juce_wchar) c);
        }
        return sample;
    }
    if (script == Script::hebrew)
    {
        sample = utf8(hebrew);
        // Yiddish writes the double letters and the points of its standard spelling.
        if (englishName == "Yiddish")
            sample += utf8("װױײ\u05B4\u05B7\u05B8\u05BC\u05BF\u05C2");
        return sample;
    }

    const Sample* found = nullptr;
    // The scan has no break, so if a name repeats, the last row wins. The row with a null name
    // stops the scan.
    for (auto* s = samples; s->language != nullptr; ++s)
        if (englishName == s->language)
            found = s;

    // A name that is not in the table gets the basic Latin string alone.
    if (found == nullptr)
        return utf8(basicLatin);
    if (found->base == latinBase)
        sample = utf8(basicLatin);
    else if (found->base == cyrillicBase)
        sample = utf8(cyrillic);
    // "Russian" gives the Cyrillic string plus "Ёё". "Greek", whose base is own, gives only its
    // own letters.
    return sample + utf8(found->letters);
}
}
