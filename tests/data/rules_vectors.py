#!/usr/bin/python3
"""Writes rules.tsv: passwords of records with public=, computed independently of the C++ code with
Python's hashlib (the fast scheme, written out here) and stretched_vectors.py (the a1 scheme, whose
Argon2id comes from Debian's python3-argon2).

Run with Debian's /usr/bin/python3 from this folder:
    /usr/bin/python3 rules_vectors.py > rules.tsv

The rule: public=TEXT (escaped as custom: is, %XXXX for one UTF-16 unit) is made from instead of the
label, on both schemes exactly as a label would be: a unit above U+00FF counts as "?".

Columns: id, label, record, master, expected. Every record names its hash (fast) or scheme, and its
set, so that no window setting enters. Escapes on UTF-16 units: \\\\ \\t \\n \\uXXXX.
"""
import hashlib
import sys

import stretched_vectors as a1

HASHES = {"MD5": "md5", "SHA-1": "sha1", "SHA-256": "sha256", "SHA-512": "sha512"}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "%":
            out.append(int(text[i + 1:i + 5], 16))
            i += 5
        else:
            out.append(ord(text[i]))
            i += 1
    return out


def fields(record):
    return dict(f.split("=", 1) for f in record.split(" ")[1:])


def fast(site_units, master, f):
    prefix = b"\0morlix-counter\0" + f["counter"].encode() + b"\0" if "counter" in f else b""
    data = prefix + bytes(u if u <= 0xFF else 0x3F for u in site_units) + master.encode("latin-1")
    digest = hashlib.new(HASHES[f["hash"]], data).digest()
    word = f["set"]
    if word in ("hexl", "hexu"):
        out = digest.hex()
        out = out.upper() if word == "hexu" else out
    else:
        _, chars, _ = a1.alphabet(word)
        r, picked = 0, []
        for b in digest:
            r = (r + b) % len(chars)
            picked.append(chr(chars[r]))
        out = "".join(picked)
    return out[:int(f["len"])] if "len" in f else out


def stretched(site_units, master, f):
    _, result = a1.password(a1.text_of(site_units), int(f.get("counter", "0")), f["set"], int(f["len"]),
                            master)
    return a1.text_of(result)


ROWS = [
    ("public-fast", "posteo.net", "morlix/1 hash=SHA-256 set=all public=posteo.de", "correct horse"),
    ("public-fast-grouped-len-counter", "new label",
     "morlix/1 hash=SHA-1 set=grouped:1110000 len=12 counter=2 public=old%0020label%0025", "pw"),
    ("public-fast-above-latin1", "renamed", "morlix/1 hash=MD5 set=all public=%043F%0430x", "pw"),
    ("public-fast-latin1-hex", "gruesse", "morlix/1 hash=SHA-512 set=hexu public=Gr%00FC%00DFe", "k"),
    ("public-a1", "posteo.net", "morlix/1 set=grouped:1111000 len=20 scheme=a1 public=posteo.de",
     "correct horse"),
    ("public-a1-above-latin1-counter", "euro", "morlix/1 set=all len=16 counter=3 scheme=a1 public=%20ACuro",
     "pw"),
]


def main():
    out = sys.stdout
    out.write("id\tlabel\trecord\tmaster\texpected\n")
    for row_id, label, record, master in ROWS:
        f = fields(record)
        site = unescape(f["public"])
        made = stretched(site, master, f) if f.get("scheme") == "a1" else fast(site, master, f)
        out.write("\t".join([row_id, label, record, master, a1.escape(a1.units(made))]) + "\n")


if __name__ == "__main__":
    main()
