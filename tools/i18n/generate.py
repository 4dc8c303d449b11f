#!/usr/bin/env python3
"""Writes the interface translation files from the translation sources.

Sources, one pair per language (the language's English name, spaces as underscores):
  tools/i18n/names/<Language>.tsv      German language name <TAB> that name in the language
  tools/i18n/interface/<Language>.tsv  German interface text <TAB> its translation

Output: src/resources/translations/<Language>.txt in the text format that
juce::LocalisedStrings reads, for every language whose two sources exist.

A language whose sources lack a key, carry one twice, carry a key that is not ours, leave a
translation empty or give two table languages the same name is reported and its file is not
written; the run then ends with status 1.

  generate.py            write the files
  generate.py --check    write nothing; fail when a file differs from what would be written,
                         or when the program translates a text that no file has
"""
import os
import re
import sys

from languages import ALL_LANGUAGES, TABLE_LANGUAGES

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCES = os.path.join(ROOT, "tools", "i18n")
OUTPUT = os.path.join(ROOT, "src", "resources", "translations")

NAME_KEYS = [german for german, _code, _english in ALL_LANGUAGES]
TABLE_NAME_KEYS = [german for german, _code, _english in TABLE_LANGUAGES]

INTERFACE_KEYS = [
    "Automatisch",
    "Google hat diesen Text nicht übersetzen können!",
    "Verbindung zu Google Übersetzung konnte nicht hergestellt werden!",
    "Keine Antwort von dem Update-Server erhalten!",
    "Ok",
    "wurde nicht gefunden!",
    "Übersetzen aus:",
    "Übersetzen in:",
    "Sprachen wechseln",
    "Übersetzung in die Zwischenablage kopieren",
    "Anleitung",
    "Einstellungen",
    "Über",
    "Drücken Sie die Windowstaste auf Ihrer Tastatur.",
    "Dort finden Sie alle weiteren Einstellungen.",
    "Schließen",
    "Minimieren in den Infobereich",
    "Der Google Übersetzer integriert in Microsoft Windows.",
    "Automatisch mit Windows starten",
    "Aktualisiere",
    "Die Aktualisierung ist fehlgeschlagen!",
    "Bitte überprüfen Sie ob ein Schreibschutz besteht.",
    "Bitte überprüfen Sie Ihre Internet-Verbindung.",
    "Die Übersetzung Ihrer Auswahl wird sofort angezeigt.",
    "Wählen Sie die Wörter in Ihrem Dokument aus.",
    "Das Hauptfenster des Programms wird über den Polyglade im Infobereich Ihres Desktops aufgerufen.",
    "Übernehmen",
    "Zeige den Infobereich",
    "Zusätzliche Aktion:",
    "Keine",
    "Schnelltaste:",
    "Menü",
    "Markierten Text ersetzen",
    "Hinweis: Diese Funktion kann nicht mit schreibgeschützten Dokumenten verwendet werden.",
    "Original in",
    "Wiederholen",
    "Abbrechen",
    "Hinweis: Polyglade erkennt auch automatisch einen Wechsel der Quellsprache mit der Zielsprache!",
    "Oberflächensprache",
    "Zeige die Anleitung bei Start",
    "Vergrößerung der Übersetzung",
    "Unterstützung für Touchscreen",
    "Übersetzung nur durch Auswahl",
    "Suche im Google Wörterbuch",
    "Einzelne Wörter im Google Wörterbuch suchen",
    'Die Schnelltaste "%1" wird schon von einem anderen Programm verwendet. Auf der Seite "%2" können Sie eine andere wählen.',
    "Unter Wayland funktioniert die Übersetzung nur in X11-Anwendungen.",
    "Eine neue Version ist erhältlich:",
]

KEY_COUNT = 138

# English name -> resource id of its translation file. German has none.
RESOURCE_IDS = {
    "Afrikaans": 136, "Albanian": 137, "Arabic": 183, "Belarusian": 138, "Bulgarian": 139,
    "Catalan": 140, "Simplified Chinese": 171, "Chinese Traditional": 175, "Croatian": 141,
    "Czech": 142, "Danish": 143, "Dutch": 144, "English": 182, "Estonian": 145,
    "Filipino": 146, "Finnish": 147, "French": 148, "Galician": 149, "Greek": 150,
    "Hebrew": 185, "Hindi": 151, "Hungarian": 152, "Icelandic": 153, "Indonesian": 154,
    "Irish": 155, "Italian": 156, "Japanese": 157, "Korean": 159, "Latvian": 160,
    "Lithuanian": 161, "Macedonian": 162, "Malay": 163, "Maltese": 164, "Norwegian": 165,
    "Persian": 166, "Polish": 184, "Portuguese": 167, "Romanian": 168, "Russian": 169,
    "Serbian": 170, "Slovak": 172, "Slovenian": 181, "Spanish": 186, "Kiswahili": 158,
    "Swedish": 173, "Thai": 174, "Turkish": 176, "Ukrainian": 177, "Vietnamese": 178,
    "Welsh": 180, "Yiddish": 179,
}

# Files that begin with a UTF-8 byte-order mark.
BOM_IDS = {173, 179, 180}

# The "language:" line carries the English name, except where the file names itself otherwise.
LANGUAGE_LINE = {"Chinese Traditional": "Traditional Chinese"}

COUNTRIES = {"French": "fr be mc ch lu", "Korean": "ko"}


# Texts the program passes through the interface translation that no file translates on
# purpose: they read the same in every interface language.
UNTRANSLATED = {
    "Clipboard Chain konnte nicht initialisiert werden!",
    "Retry",
    "Continue",
}

# A call of juce::translate (or TRANS) whose text is written out in the call, possibly wrapped
# in String::fromUTF8 or german() and split into adjacent literals.
TRANSLATE_CALL = re.compile(
    r'\b(?:translate|TRANS)\s*\(\s*(?:juce::String::fromUTF8\s*\(\s*|german\s*\(\s*)?((?:"(?:[^"\\\n]|\\.)*"\s*)+)')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(rb'\\(x[0-9a-fA-F]+|.)')


class SourceError(Exception):
    pass


def literal_text(literals):
    """The UTF-8 text of adjacent C++ string literals."""
    data = b"".join(ESCAPE.sub(lambda m: bytes([int(m.group(1)[1:], 16)]) if m.group(1).startswith(b"x")
                               else {b"n": b"\n", b"t": b"\t", b"r": b"\r"}.get(m.group(1), m.group(1)),
                               part.encode("utf-8"))
                    for part in LITERAL.findall(literals))
    return data.decode("utf-8")


def untranslated_program_texts():
    """(file, text) for every text the program translates that is neither a key nor exempt."""
    keys = set(INTERFACE_KEYS) | set(NAME_KEYS) | UNTRANSLATED
    found = []
    for folder, _dirs, files in os.walk(os.path.join(ROOT, "src")):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                code = f.read()
            for call in TRANSLATE_CALL.finditer(code):
                text = literal_text(call.group(1))
                if text not in keys:
                    found.append((os.path.relpath(path, ROOT), text))
    return found


def read_tsv(path, expected_keys):
    """Reads one source file into {key: translation}, checked against the expected keys."""
    problems = []
    entries = {}
    seen_folded = {}
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    if text.startswith("\ufeff"):
        problems.append("starts with a byte-order mark")
        text = text[1:]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if line.endswith("\r"):
            line = line[:-1]
        fields = line.split("\t")
        if len(fields) != 2:
            problems.append(f"line {number}: expected one tab, found {len(fields) - 1}")
            continue
        key, value = fields
        where = f"line {number} ({key!r})"
        if not key:
            problems.append(f"line {number}: empty key")
            continue
        # The reader matches keys ignoring case, so keys equal but for case clash too.
        folded = key.casefold()
        if folded in seen_folded:
            problems.append(f"{where}: key repeated (first on line {seen_folded[folded]})")
            continue
        seen_folded[folded] = number
        if not value.strip() or value.strip() == "?":
            problems.append(f"{where}: empty translation")
        elif value != value.strip():
            problems.append(f"{where}: blank at the start or end of the translation")
        elif "\\" in value or any(ord(c) < 0x20 for c in value):
            # The reader undoes \" \' \t \r \n but not a doubled backslash, so a backslash
            # cannot be written in a way that reads back unchanged.
            problems.append(f"{where}: backslash or control character in the translation")
        entries[key] = value
    expected = set(expected_keys)
    for key in expected_keys:
        if key not in entries:
            problems.append(f"missing key {key!r}")
    for key in entries:
        if key not in expected:
            problems.append(f"unknown key {key!r}")
    if problems:
        raise SourceError("\n".join(f"{path}: {p}" for p in problems))
    return entries


def escape(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def render(language, names, interface):
    """The bytes of one translation file."""
    resource_id = RESOURCE_IDS[language]
    header = ["language: " + LANGUAGE_LINE.get(language, language)]
    if language in COUNTRIES:
        header.append("countries: " + COUNTRIES[language])
    header.append("")
    body = [f'"{escape(key)}" = "{escape(names[key])}"' for key in NAME_KEYS]
    body += [f'"{escape(key)}" = "{escape(interface[key])}"' for key in INTERFACE_KEYS]
    if len(body) != KEY_COUNT:
        raise SourceError(f"{language}: {len(body)} entries instead of {KEY_COUNT}")
    text = "".join(line + "\r\n" for line in header + body)
    data = text.encode("utf-8")
    if resource_id in BOM_IDS:
        data = b"\xef\xbb\xbf" + data
    return data


def load_language(language):
    stem = language.replace(" ", "_")
    errors = []
    try:
        names = read_tsv(os.path.join(SOURCES, "names", stem + ".tsv"), NAME_KEYS)
    except SourceError as error:
        errors.append(str(error))
    try:
        interface = read_tsv(os.path.join(SOURCES, "interface", stem + ".tsv"), INTERFACE_KEYS)
    except SourceError as error:
        errors.append(str(error))
    if errors:
        raise SourceError("\n".join(errors))
    # The settings window maps a chosen list item back to its language by its text.
    first_with = {}
    for key in TABLE_NAME_KEYS:
        value = names[key]
        if value in first_with:
            raise SourceError(f"{language}: {first_with[value]!r} and {key!r} are both named {value!r}")
        first_with[value] = key
    return render(language, names, interface)


def main(argv):
    check_only = argv[1:] == ["--check"]
    if argv[1:] and not check_only:
        sys.exit(__doc__)

    known_stems = {language.replace(" ", "_"): language for language in RESOURCE_IDS}
    present = {}
    failed = False
    for kind in ("names", "interface"):
        folder = os.path.join(SOURCES, kind)
        for entry in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if not entry.endswith(".tsv"):
                continue
            stem = entry[:-4]
            if stem not in known_stems:
                print(f"{kind}/{entry}: no translation file belongs to this language", file=sys.stderr)
                failed = True
                continue
            present.setdefault(stem, set()).add(kind)

    outputs = {}
    for stem in sorted(present):
        if present[stem] != {"names", "interface"}:
            missing = ({"names", "interface"} - present[stem]).pop()
            print(f"{stem}: {missing}/{stem}.tsv is not there yet; skipped", file=sys.stderr)
            continue
        try:
            outputs[stem] = load_language(known_stems[stem])
        except SourceError as error:
            print(error, file=sys.stderr)
            failed = True

    stale = []
    for stem, data in sorted(outputs.items()):
        path = os.path.join(OUTPUT, stem + ".txt")
        current = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                current = f.read()
        if current == data:
            continue
        if check_only:
            stale.append(path)
            continue
        os.makedirs(OUTPUT, exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"wrote {os.path.relpath(path, ROOT)}")

    for path in stale:
        print(f"{os.path.relpath(path, ROOT)} differs from its sources", file=sys.stderr)
    missing = untranslated_program_texts() if check_only else []
    for path, text in missing:
        print(f"{path}: no translation file has {text!r}", file=sys.stderr)
    print(f"{len(outputs)} of {len(RESOURCE_IDS)} translation files "
          f"{'checked' if check_only else 'generated'}")
    return 1 if failed or stale or missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
