#!/usr/bin/env python3
"""Prints the master-password fingerprint vectors used by the tests, computed with Python's own
scrypt (hashlib, backed by OpenSSL), independently of Crypto++.

Input bytes: one byte per UTF-16 code unit, the unit itself up to U+00FF and "?" above it.
K = scrypt(bytes, salt=b"morlix-fingerprint-v1", n=16384, r=8, p=1, dklen=3);
symbol i: shape K[i] >> 4, colour K[i] & 7.
"""
import hashlib

SHAPES = ["circle", "square", "triangle", "diamond", "pentagon", "hexagon", "star", "heart",
          "cross", "plus", "ring", "crescent", "drop", "arrow", "bolt", "leaf"]
COLOURS = ["black", "orange", "sky blue", "bluish green", "yellow", "blue", "vermilion",
           "reddish purple"]

CASES = [
    ("one character", "a"),
    ("ASCII", "correct horse"),
    ("ASCII, one key off", "correct hprse"),
    ("ASCII punctuation", "tbxrbw456&"),
    ("Latin-1", "Gr\u00fc\u00dfe, \u00e9t\u00e9 \u00ff"),
    ("Cyrillic counts as ?", "\u043f\u0430\u0440\u043e\u043b\u044c"),
    ("other Cyrillic, same ?s", "\u0441\u0435\u043a\u0440\u0435\u0442"),
    ("six question marks", "??????"),
    ("euro sign", "100\u20ac"),
    ("outside the BMP", "key\U0001F511"),
    ("long", "0123456789abcdefghijklmnopqrstuvwxyz" * 28),
]


def input_bytes(text):
    units = text.encode("utf-16-le")
    out = bytearray()
    for i in range(0, len(units), 2):
        unit = units[i] | units[i + 1] << 8
        out.append(unit if unit <= 0xFF else 0x3F)
    return bytes(out)


def names(text):
    key = hashlib.scrypt(input_bytes(text), salt=b"morlix-fingerprint-v1", n=16384, r=8, p=1,
                         dklen=3, maxmem=64 * 1024 * 1024)
    return ", ".join(f"{COLOURS[b & 7]} {SHAPES[b >> 4]}" for b in key), key.hex()


for label, text in CASES:
    words, hexkey = names(text)
    literal = text if text.isascii() else text.encode("unicode_escape").decode()
    if label == "long":
        literal = "0123456789abcdefghijklmnopqrstuvwxyz x 28"
    print(f"{label:26} {hexkey}  {words:50} {literal}")
