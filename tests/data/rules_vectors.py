#!/usr/bin/python3
"""Writes rules.tsv: passwords of records with public=, and the counters that site rules (require=)
find, computed independently of the C++ code with Python's hashlib (the fast scheme, written out
here) and stretched_vectors.py (the a1 scheme, whose Argon2id comes from Debian's python3-argon2).

Run with Debian's /usr/bin/python3 from this folder:
    /usr/bin/python3 rules_vectors.py > rules.tsv

The rule: public=TEXT (escaped as custom: is, %XXXX for one UTF-16 unit) is made from instead of the
label, on both schemes exactly as a label would be: a unit above U+00FF counts as "?".

require=GROUPS: at least one character of each group, in the order lower (a-z), upper (A-Z),
digit (0-9), one-of:TEXT (escaped as custom: is). The search tries the record's counter and up, at most
10,000 counters, and takes the first whose password holds every group.

Columns of the public rows: id, label, record, master, expected. Of the require rows: id, label,
record, master, then the first counter that meets the rule (NONE when none of the 10,000 does), and
its password. Every record names its hash (fast) or scheme, and its set, so that no window setting
enters. Escapes on UTF-16 units: \\\\ \\t \\n \\uXXXX.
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


GROUPS = {"lower": set("abcdefghijklmnopqrstuvwxyz"), "upper": set("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
          "digit": set("0123456789")}


def groups_of(word):
    names, _, one_of = word.partition("one-of:")
    groups = [GROUPS[n] for n in names.split(",") if n]
    if one_of:
        groups.append(set(chr(u) for u in unescape(one_of)))
    return groups


def made(label, master, f):
    site = unescape(f["public"]) if "public" in f else a1.units(label)
    return stretched(site, master, f) if f.get("scheme") == "a1" else fast(site, master, f)


def first_counter(label, master, f):
    groups = groups_of(f["require"])
    start = int(f.get("counter", "0"))
    for counter in range(start, start + 10000):
        trial = dict(f)
        trial["counter"] = str(counter)
        if counter == 0:
            del trial["counter"]
        password = made(label, master, trial)
        if all(any(c in g for c in password) for g in groups):
            return str(counter), password
    return "NONE", ""


REQUIRE_ROWS = [
    ("require-one-of-symbols", "site0.example",
     "morlix/1 hash=SHA-256 set=custom:abcdefghijklmnopqrstuvwxyz0123456789!@#$ len=10 require=one-of:!@#$", "pw"),
    ("require-every-group", "bank.example", "morlix/1 hash=MD5 set=all len=8 require=lower,upper,digit,one-of:!@#$",
     "correct horse"),
    ("require-hex-letter-and-digit", "hex.example", "morlix/1 hash=SHA-1 set=hexl len=6 require=lower,digit", "pw"),
    ("require-from-the-own-counter", "site0.example",
     "morlix/1 hash=SHA-256 set=custom:abcdefghijklmnopqrstuvwxyz0123456789!@#$ len=10 counter=5 "
     "require=one-of:!@#$", "pw"),
    ("require-a-comma-or-percent", "c.example", "morlix/1 hash=SHA-512 set=all len=6 require=one-of:,%0025", "k"),
    ("require-none-in-the-set", "letters.example", "morlix/1 hash=SHA-256 set=grouped:1100000 require=digit", "pw"),
    ("require-a1", "stretched.example", "morlix/1 set=all len=8 scheme=a1 require=one-of:!@#$", "pw"),
    ("require-a1-past-the-first", "shop.example", "morlix/1 set=grouped:1110000 len=6 scheme=a1 require=one-of:qz",
     "pw"),
]


def main():
    out = sys.stdout
    out.write("id\tlabel\trecord\tmaster\texpected\n")
    for row_id, label, record, master in ROWS:
        f = fields(record)
        out.write("\t".join([row_id, label, record, master, a1.escape(a1.units(made(label, master, f)))])
                  + "\n")
    for row_id, label, record, master in REQUIRE_ROWS:
        counter, password = first_counter(label, master, fields(record))
        out.write("\t".join([row_id, label, record, master, counter, a1.escape(a1.units(password))]) + "\n")


if __name__ == "__main__":
    main()
