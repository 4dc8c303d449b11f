#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/. Run again after changing it;
the files are committed so that a run needs nothing but the tree."""
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def dictzip(text, chunk_length, name=None, comment=None, header_crc=False):
    """A dictzip file: gzip with an "RA" extra field, chunks flushed one by one."""
    data = text.encode()
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunks = []
    for i in range(0, max(len(data), 1), chunk_length):
        chunks.append(packer.compress(data[i:i + chunk_length]) + packer.flush(zlib.Z_FULL_FLUSH))
    chunks[-1] += packer.flush(zlib.Z_FINISH)
    ra = struct.pack("<HHH", 1, chunk_length, len(chunks)) + b"".join(struct.pack("<H", len(c)) for c in chunks)
    extra = b"RA" + struct.pack("<H", len(ra)) + ra
    flags = 4 | (8 if name else 0) | (16 if comment else 0) | (2 if header_crc else 0)
    out = bytes([0x1F, 0x8B, 8, flags]) + struct.pack("<I", 0) + bytes([2, 3]) + struct.pack("<H", len(extra)) + extra
    if name:
        out += name.encode() + b"\0"
    if comment:
        out += comment.encode() + b"\0"
    if header_crc:
        out += struct.pack("<H", zlib.crc32(out) & 0xFFFF)
    out += b"".join(chunks)
    return out + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


def number(value):
    """dictd's base64 number."""
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    digits = ""
    while True:
        digits = alphabet[value % 64] + digits
        value //= 64
        if value == 0:
            return digits


def dictionary(entries):
    """Index text and data text of a dictionary holding (headword key, entry text) pairs."""
    data, lines = "", []
    for key, entry in entries:
        lines.append((key, number(len(data.encode())), number(len(entry.encode()))))
        data += entry
    lines.sort(key=lambda line: line[0].encode())
    return "".join(f"{k}\t{o}\t{n}\n" for k, o, n in lines), data


def provider_string(text):
    """A string as FuzzedDataProvider.ConsumeRandomLengthString reads it, ended by "\\ "."""
    return text.replace("\\", "\\\\") + "\\ "


# Query strings as the program and a browser send them, and a few broken escapes.
for i, target in enumerate([
        "/detect?q=Guten%20Tag&key=abc",
        "/translate?q=Das+Haus+ist+gro%C3%9F&langpair=de%7Cen&de=a%40b.c",
        "/dictionary?q=Haus&langpair=de|en#fragment",
        "/translate?q=%E4%BD%A0%E5%A5%BD&&langpair=zh-CN%7Cen&q=second",
        "/detect?q=%zz", "/detect?q=%4", "/x?=&=&a", "/no-query"]):
    write("QueryString", f"seed{i}", target)

# Dictzip files: one chunk, several chunks, name, comment and header checksum present.
text = "".join(f"word{i}\n  sense {i}, meaning {i * 7}\n" for i in range(200))
write("Dictzip", "one-chunk", dictzip("Haus /haʊs/ <n, neut>\nhouse, home\n", 4096))
write("Dictzip", "chunks", dictzip(text, 512))
write("Dictzip", "name-comment-crc", dictzip(text[:900], 300, name="x.dict", comment="seed", header_crc=True))
write("Dictzip", "empty", dictzip("", 1024))

# Dictionaries: a word, the index, the data file.
entries = [
    ("haus", "Haus /haʊs/ <n, neut, sg>\n1. house\n2. home, household <fem>\n  example line\n"),
    ("haus", "haus /x/\nbuilding\n gloss in the source language\nsee: Heim\n"),
    ("hausboot", "Hausboot <n>\nhouseboat\n"),
    ("gross", "groß <adj>\n1.\nbig\n2. [fig.] great, tall <masc>\n"),
    ("zug", "Zug <masc, n>\ntrain , draught\n"),
]
index, data = dictionary(entries)
for i, word in enumerate(["Haus", "  groß, ", "Zug", "Hausboot", "nichts"]):
    write("FreeDictIndex", f"seed{i}", provider_string(word).encode() + provider_string(index).encode()
          + dictzip(data, 64 if i % 2 else 4096))


def provider_tail(*values):
    """Bytes FuzzedDataProvider reads from the end for integral and bool choices, in the
    order they are asked for (the first one asked is the last byte)."""
    return bytes(reversed(values))


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


# A small German-English dictionary for the service's request handling.
folder = os.path.join(here, "data", "dictd")
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "freedict-deu-eng.index"), "wb") as f:
    f.write(index.encode())
with open(os.path.join(folder, "freedict-deu-eng.dict.dz"), "wb") as f:
    f.write(dictzip(data, 4096))

# Answers of the translation service, as the program reads them.
translation_answers = [
    '{"responseData": {"translatedText":"Das Haus ist gro\\u00df &amp; sch&#246;n \\"alt\\""}, '
    '"responseDetails": null, "responseStatus": 200}',
    '{"responseData": {"translatedText":"house \\ud83c\\udfe0 \\ud800 lone","detectedSourceLanguage":"de"}, '
    '"responseDetails": null, "responseStatus": 200}',
    '{"responseData": {"translatedText":"&lt;b&gt; &#x1F600; &#55296; &apos;x&apos; &amp;lt; \\n\\t\\/"}, '
    '"responseStatus": 200}',
    '{"responseData": null, "responseDetails": "invalid translation language pair", "responseStatus": 400}',
    '<html><body>Service Unavailable</body></html>',
    '{"responseData": {"translatedText":"unterminated \\',
]
for i, answer in enumerate(translation_answers):
    write("TranslationAnswer", f"seed{i}", answer)

for i, answer in enumerate([
        '{"responseData": {"language":"de","isReliable":true,"confidence":0.93}, "responseDetails": null, '
        '"responseStatus": 200}',
        '{"responseData": {"language":"zh-TW","isReliable":false,"confidence":0.1}, "responseStatus": 200}',
        '{"responseData": null, "responseDetails": "the language of q could not be detected", '
        '"responseStatus": 400}',
        '{"language":"']):
    write("DetectionAnswer", f"seed{i}", answer)


def dictionary_page(word, senses):
    out = f'<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>{word} (de &rarr; en)</title></head>\n<body>\n'
    out += f'<div class="dct-elb">\n<h2 class="dct-hw">{word}</h2>\n'
    for sense in senses:
        out += f'<div class="dct-em"><span class="dct-tt">{sense}</span>\n</div>\n'
    return out + "</div>\n</body></html>\n"


write("DictionaryPage", "seed0", dictionary_page("Haus", ["house", "home, household &lt;fem&gt;", "&#x1F3E0; &amp;"]))
write("DictionaryPage", "seed1", dictionary_page("lang", ["x" * 300, "<b>bold</b> inside", "short"]))
write("DictionaryPage", "seed2", '<p class="dct-none">No dictionary entry.</p>\n')
write("DictionaryPage", "seed3", dictionary_page("tail", ["no end"])[:-30])

for i, answer in enumerate([
        "v=1.70,MD5=0123456789abcdef0123456789ABCDEF,SIG=" + "ab" * 64 + ",",
        "v=1.62,MD5=d41d8cd98f00b204e9800998ecf8427e,",
        "MD5=short,SIG=12,v=",
        "<html>404 Not Found</html>"]):
    write("UpdateAnswer", f"seed{i}", answer)

# Captured text: one byte of choices (bit 0: walk backwards, bit 1: restore into other text,
# bit 2: the text is UTF-16 rather than UTF-8).
sentences = "Das ist ein Satz. Und noch einer!\nNeue Zeile? Ja: \u201eZitat.\u201d\n"
for i, (choices, text) in enumerate([
        (0, sentences * 40),
        (1, sentences * 40),
        (2, "\u4f60\u597d\u3002\u4e16\u754c\uff01\n" * 200),
        (3, "Wort" * 700),
        (0, "\u0645\u0631\u062d\u0628\u0627\u061f \u0639\u0627\u0644\u0645.\r\n\t/\\ " * 30),
        (1, "a.\n" * 5 + "\U0001F600" * 600),
        (4, sentences * 30 + "\ud800 \udc00"),
        (7, "\u0645\u0631\u062d\u0628\u0627\u061f\n" * 100)]):
    encoded = utf16(text) if choices & 4 else text.encode("utf-8", "surrogatepass")
    write("RequestPieces", f"seed{i}", bytes([choices]) + encoded)

# UTF-16 text for visual order, lone surrogates included.
for i, text in enumerate([
        utf16("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645. \u0644\u0627 abc 123!"),
        utf16("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd? (Hebrew) \U0001F600."),
        utf16("\ud800 lone \udc00 high \ud83d\ud83d\ude00 \ud800\ue000 end\ud800"),
        utf16("\u202b\u0627\u202c \u200f\u0661\u0662\u0663 \u0644\u0627\u0644\u0627")]):
    write("VisualOrder", f"seed{i}", text)

# Settings files: as the program writes them, damaged, and JUCE's binary forms.
settings_xml = ('<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n'
                '  <VALUE name="UILanguage" val="Arabic"/>\n'
                '  <VALUE name="Internal_SourceLanguageKey" val="de"/>\n'
                '  <VALUE name="Internal_TargetLanguageKey" val="iw"/>\n'
                '  <VALUE name="TranslationFontScaleFactor" val="1.5e308"/>\n'
                '  <VALUE name="HotkeyIndex" val="-7"/>\n'
                '  <VALUE name="Font_Arabic" val="Times New Roman"/>\n'
                '  <VALUE name="TranslationServiceHost" val="127.0.0.1:8765"/>\n'
                '</PROPERTIES>\n')
write("SettingsFile", "seed0", settings_xml)
write("SettingsFile", "seed1", settings_xml.replace('val="Arabic"', 'val="Klingon"').replace('"de"', '"xx"'))
write("SettingsFile", "seed2", settings_xml[:200])
write("SettingsFile", "seed3", '<PROPERTIES><VALUE name="UILanguage" val="&#1;&amp;&#x110000;"/><![CDATA[x]]></PROPERTIES>')


def binary_properties(pairs, compressed=False):
    """JUCE's binary properties: magic, count, then names and values as zero-ended UTF-8;
    the compressed form deflates all after its magic (zlib format)."""
    body = struct.pack("<i", len(pairs))
    for name, value in pairs:
        body += name.encode() + b"\0" + value.encode() + b"\0"
    return b"CPRP" + zlib.compress(body, 9) if compressed else b"PROP" + body


write("SettingsFile", "seed4", binary_properties([("UILanguage", "Hebrew"), ("HotkeyIndex", "3")]))
write("SettingsFile", "seed5", binary_properties([("UILanguage", "English"), ("Internal_TargetLanguageKey", "ar")], True))

# Interface translation files: one byte choosing the language, then the file.
translations = os.path.join(here, "..", "src", "resources", "translations")
for i, (choice, name) in enumerate([(0, "Arabic"), (7, "English"), (3, "Hebrew"), (11, "Japanese")]):
    with open(os.path.join(translations, name + ".txt"), "rb") as f:
        text = f.read()[:1500]
    write("InterfaceTranslation", f"seed{i}", bytes([choice]) + text)
write("InterfaceTranslation", "seed4", b"\0\xef\xbb\xbflanguage: X\ncountries: a b\n\"a\\\"b\" = \"\\t\\n c\\\\\"\n\"k\" = \"v\"\"\"\n\"\" = \"x\"\n")

# The updater's arguments: strings from the front, the count from the end.
for i, args in enumerate([
        ["12345", "/tmp/new/Polyglade", "/opt/polyglade/Polyglade", "/opt/polyglade/libpickhook.so"],
        ["0", "/tmp/Polyglade", "/tmp/Polyglade", "JUST_RESTART"],
        ["4294967297", "a", "b", ""],
        ["1"]]):
    write("UpdaterArguments", f"seed{i}", "".join(provider_string(a) for a in args).encode() + b"777" + provider_tail(len(args)))

# Requests to the service: the target and headers from the front; from the end: with the
# key or not, then the method (0 GET, 1 HEAD, 2 POST, ...).
for i, (keyed, method, target) in enumerate([
        (0, 0, "/ajax/services/language/detect?v=1.0&key=&q=Das%20Haus%20ist%20gro%C3%9F"),
        (0, 0, "/ajax/services/language/translate?v=1.0&key=x&q=Haus&langpair=de%7Cen"),
        (1, 0, "/ajax/services/language/translate?v=1.0&key=fuzz-key_1&q=Haus&langpair=%7Cen"),
        (0, 0, "/dictionary?langpair=de|en&q=Haus&hl=en"),
        (0, 0, "/dictionary?langpair=|en&q=gro%C3%9F&hl=en"),
        (1, 0, "/dictionary?langpair=de|en&q=Haus&hl=en&key=wrong"),
        (0, 1, "/update/checkVersion.php"),
        (0, 0, "/update/download.php"),
        (0, 0, "/"),
        (0, 2, "/ajax/services/language/detect?q=x"),
        (0, 0, "/ajax/services/language/detect?q=%FF%00&q=second"),
        (0, 0, "/nowhere?q=x")]):
    headers = provider_string("Accept") + provider_string("*/*") + provider_string("Connection") + provider_string("keep-alive")
    write("ServiceRequest", f"seed{i}", (provider_string(target) + headers).encode() + provider_tail(keyed, method))
