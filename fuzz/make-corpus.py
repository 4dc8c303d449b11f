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
