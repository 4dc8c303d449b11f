#!/usr/bin/python3
"""Drafts names/<Language>.tsv from ICU's locale display names.

Usage: icu_names.py <ICU locale of the file's language> <file name without .tsv>

Writes one line per German language name, in the order the translation files use, with
ICU's name of that language in the file's language, its first letter raised the way a
menu item starts. Where ICU has no name of its own (it answers with the bare code, or
the language has no code of its own), the line carries "?" and is reported on stderr to
be filled in by hand. The draft is a starting point: every line is read over by hand
before it is committed.
"""
import os
import sys

import icu

from languages import ALL_LANGUAGES


def menu_capitalised(text, locale):
    if not text:
        return text
    upper = icu.UnicodeString(text[0]).toUpper(locale)
    return str(upper) + text[1:]


def icu_name(code, locale):
    if code is None:
        return None
    name = icu.Locale(code).getDisplayName(locale)
    if name.lower() in (code.lower(), code.replace("_", "-").lower()):
        return None
    return name


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    locale = icu.Locale(sys.argv[1])
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "names", sys.argv[2] + ".tsv")
    lines = []
    for german, code, _english in ALL_LANGUAGES:
        name = icu_name(code, locale)
        if name is None:
            print(f"{sys.argv[2]}: no ICU name for {german} ({code})", file=sys.stderr)
            name = "?"
        lines.append(f"{german}\t{menu_capitalised(name, locale)}\n")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
