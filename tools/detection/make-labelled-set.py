#!/usr/bin/env python3
"""Builds the labelled set of short texts the language detector is measured on.

The texts are messages of free software translated by people, taken from the message
catalogs (.mo) installed under /usr/share/locale: at least four words, no markup, no
placeholders, at most one per message per language. English comes from the original
messages. The project's own interface texts are not used, so that tuning cannot fit them.

    tools/detection/make-labelled-set.py > tests/service/data/detection-messages.tsv
"""
import gettext
import glob
import os
import random
import re
import sys

# Catalog code -> locale folders that hold it, best first.
LOCALES = {
    "af": ["af"], "sq": ["sq"], "ar": ["ar"], "be": ["be"], "bg": ["bg"], "ca": ["ca"],
    "zh-CN": ["zh_CN"], "zh-TW": ["zh_TW"], "hr": ["hr"], "cs": ["cs"], "da": ["da"],
    "nl": ["nl"], "et": ["et"], "tl": ["fil", "tl"], "fi": ["fi"], "fr": ["fr"], "gl": ["gl"],
    "de": ["de"], "el": ["el"], "iw": ["he"], "hi": ["hi"], "hu": ["hu"], "is": ["is"],
    "id": ["id"], "ga": ["ga"], "it": ["it"], "ja": ["ja"], "ko": ["ko"], "lv": ["lv"],
    "lt": ["lt"], "mk": ["mk"], "ms": ["ms"], "mt": ["mt"], "no": ["nb", "no"], "fa": ["fa"],
    "pl": ["pl"], "pt": ["pt", "pt_BR"], "ro": ["ro"], "ru": ["ru"], "sr": ["sr"], "sk": ["sk"],
    "sl": ["sl"], "es": ["es"], "sw": ["sw"], "sv": ["sv"], "th": ["th"], "tr": ["tr"],
    "uk": ["uk"], "vi": ["vi"], "cy": ["cy"], "yi": ["yi"],
}
PER_LANGUAGE = 45
# Scripts written without spaces between words: four words are about eight characters.
UNSPACED = {"zh-CN", "zh-TW", "ja", "th"}

placeholder = re.compile(r"%|\{|\}|<|>|\$|\\|_|&|@|\||http|\.\w{2,4}\b|/\w")


def usable(text, code):
    text = " ".join(text.split())
    if placeholder.search(text) or any(ch.isdigit() for ch in text) or "=" in text or text.startswith("-"):
        return None
    if code in UNSPACED:
        return text if 8 <= len(text) <= 60 else None
    words = text.split()
    if not 4 <= len(words) <= 16:
        return None
    return text


def messages(folder):
    found = []
    for path in sorted(glob.glob(os.path.join("/usr/share/locale", folder, "LC_MESSAGES", "*.mo"))):
        if "polyglade" in path.lower():
            continue
        try:
            with open(path, "rb") as f:
                catalog = gettext.GNUTranslations(f)._catalog
        except Exception:
            continue
        for key, value in catalog.items():
            original = key[0] if isinstance(key, tuple) else key
            if not original or not value or value == original:
                continue
            found.append((os.path.basename(path), original, value))
    return found


domains = set()


def main():
    random.seed(20261213)
    rows = []
    english = {}
    global domains
    for code, folders in LOCALES.items():
        chosen, seen = [], set()
        for folder in folders:
            pool = messages(folder)
            random.shuffle(pool)
            for domain, original, translated in pool:
                text = usable(translated, code)
                if text and text not in seen:
                    seen.add(text)
                    chosen.append(text)
                    english.setdefault(original, domain)
                    domains.add(domain[:-3])
                if len(chosen) >= PER_LANGUAGE:
                    break
            if len(chosen) >= PER_LANGUAGE:
                break
        rows += [(code, text) for text in chosen]
        print(f"{code}: {len(chosen)}", file=sys.stderr)
    originals = [t for t in (usable(o, "en") for o in sorted(english)) if t]
    random.shuffle(originals)
    rows += [("en", text) for text in originals[:PER_LANGUAGE]]
    print("# language<TAB>text: short messages of free software translated by people, taken from", file=sys.stdout)
    print("# the message catalogs of Debian packages under their own licences: " + ", ".join(sorted(domains)))
    for code, text in rows:
        print(f"{code}\t{text}")


main()
