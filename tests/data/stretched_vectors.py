#!/usr/bin/python3
"""Writes stretched.tsv: passwords of the stretched scheme a1, computed independently of the C++ code
(Argon2id from the reference library through Debian's python3-argon2; SHA-256, HMAC and HKDF from
Python's standard library; the character sets and the drawing written out here again).

Run with Debian's /usr/bin/python3 (python3-argon2 is installed for it):
    /usr/bin/python3 tests/data/stretched_vectors.py > tests/data/stretched.tsv

The rule, byte for byte:
- L = UTF-8 of the label as the strings file keeps it (a unit above U+00FF is "?"), C = the counter;
  salt = SHA-256("morlix/a1" 0x00 be32(|L|) L be32(C))[:16];
- key = Argon2id v1.3 (t = 3, m = 65536 KiB, p = 1, 32 bytes) of UTF-8(NFC(master)), a lone surrogate
  as "?";
- stream = HKDF-SHA256(IKM = key, salt empty, info "morlix/a1 chars", 8160 bytes);
- n <= 256: one byte b, rejected when b >= 256 - 256 % n, else set[b % n]; n > 256: two bytes
  big-endian, the same with 65536; len characters make a candidate; a candidate missing a class is
  dropped and the next is drawn from where the stream stands; hexl/hexu: the first len hex digits.

Columns: id, label, counter, set (the record's set= words; "range:XXXX-YYYY" is a custom set of every
UTF-16 unit from XXXX to YYYY), length, master, candidates (how many candidates were drawn; 0 for hex),
expected (the password, or EXHAUSTED when the stream runs out). Escapes on UTF-16 units: \\\\ \\t \\n
\\uXXXX; every other printable ASCII character stands for itself.
"""
import hashlib
import hmac
import random
import sys
import unicodedata

from argon2.low_level import Type, hash_secret_raw

GROUPS = [
    "abcdefghijklmnopqrstuvwxyz",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "0123456789",
    "!?#-+.,;:_",
    "<({[]})>",
    "@$%&*=",
    "\"'/\\^`|~",
]
STREAM_BYTES = 255 * 32


def units(text):
    raw = text.encode("utf-16-le", "surrogatepass")
    return [raw[i] | raw[i + 1] << 8 for i in range(0, len(raw), 2)]


def text_of(code_units):
    return b"".join(u.to_bytes(2, "little") for u in code_units).decode("utf-16-le", "surrogatepass")


def escape(code_units):
    out = []
    for u in code_units:
        if u == 0x5C:
            out.append("\\\\")
        elif u == 0x09:
            out.append("\\t")
        elif u == 0x0A:
            out.append("\\n")
        elif 0x20 <= u <= 0x7E:
            out.append(chr(u))
        else:
            out.append("\\u%04X" % u)
    return "".join(out)


def label_bytes(label):
    return "".join(c if ord(c) <= 0xFF else "?" for c in label).encode("utf-8")


def master_bytes(master):
    return unicodedata.normalize("NFC", master).encode("utf-8", "replace")


def hkdf_sha256(ikm, info, length):
    prk = hmac.new(b"", ikm, hashlib.sha256).digest()  # the empty salt
    out, block, i = b"", b"", 1
    while len(out) < length:
        block = hmac.new(prk, block + info + bytes([i]), hashlib.sha256).digest()
        out += block
        i += 1
    return out[:length]


def stream_of(label, counter, master):
    lb = label_bytes(label)
    salt = hashlib.sha256(b"morlix/a1\x00" + len(lb).to_bytes(4, "big") + lb
                          + counter.to_bytes(4, "big")).digest()[:16]
    key = hash_secret_raw(master_bytes(master), salt, time_cost=3, memory_cost=65536,
                          parallelism=1, hash_len=32, type=Type.ID, version=19)
    return hkdf_sha256(key, b"morlix/a1 chars", STREAM_BYTES)


def alphabet(set_words):
    """(kind, ordered set as units, classes as sets of units) for the record's set= words."""
    if set_words in ("hexl", "hexu"):
        return set_words, None, []
    if set_words == "all":
        chars = sorted(range(0x21, 0x7F))
        lower = set(units(GROUPS[0]))
        upper = set(units(GROUPS[1]))
        digits = set(units(GROUPS[2]))
        other = set(chars) - lower - upper - digits
        return "mapped", chars, [lower, upper, digits, other]
    if set_words.startswith("grouped:"):
        ticked = [GROUPS[i] for i, bit in enumerate(set_words[8:]) if bit == "1"]
        return "mapped", sorted(u for g in ticked for u in units(g)), [set(units(g)) for g in ticked]
    if set_words.startswith("range:"):
        first, last = (int(x, 16) for x in set_words[6:].split("-"))
        return "mapped", list(range(first, last + 1)), []
    assert set_words.startswith("custom:")
    return "mapped", sorted(units(set_words[7:])), []


def password(label, counter, set_words, length, master):
    """(candidates drawn, password units or None when the stream runs out)."""
    kind, chars, classes = alphabet(set_words)
    stream = stream_of(label, counter, master)
    if kind != "mapped":
        digits = stream.hex()[:length]
        return 0, units(digits.upper() if kind == "hexu" else digits)
    n = len(chars)
    width = 1 if n <= 256 else 2
    space = 256 ** width
    limit = space - space % n
    pos, candidates = 0, 0
    while True:
        candidate = []
        while len(candidate) < length:
            if pos + width > len(stream):
                return candidates, None
            v = int.from_bytes(stream[pos:pos + width], "big")
            pos += width
            if v < limit:
                candidate.append(chars[v % n])
        candidates += 1
        if all(any(u in cls for u in candidate) for cls in classes):
            return candidates, candidate


def shuffled_units(first, count, seed):
    code_units = list(range(first, first + count))
    random.Random(seed).shuffle(code_units)
    return text_of(code_units)


NFD = "Cafe\u0301 cre\u0300me"
NFC = "Caf\u00e9 cr\u00e8me"
SET257 = "custom:" + shuffled_units(0x0100, 257, 257)

ROWS = [
    # label, counter, set, length, master
    ("example.org", 0, "grouped:1111000", 20, "correct horse battery staple"),
    ("example.org", 1, "grouped:1111000", 20, "correct horse battery staple"),
    ("example.org", 4294967295, "grouped:1111000", 20, "correct horse battery staple"),
    ("b\u00fccher.example", 0, "all", 20, "tbxrbw456&"),
    ("caf\u00e9-\u00ff\u00e0", 7, "all", 128, "tbxrbw456&"),
    ("nfd.example", 0, "all", 20, NFD),
    ("nfd.example", 0, "all", 20, NFC),
    ("cyrillic.example", 0, "all", 20, "\u043f\u0430\u0440\u043e\u043b\u044c"),
    ("cyrillic.example", 0, "all", 20, "\u0441\u0435\u043a\u0440\u0435\u0442"),
    ("euro.example", 0, "all", 20, "100\u20ac"),
    ("key.example", 0, "all", 20, "key\U0001F511"),
    ("lone.example", 0, "all", 20, "a\ud800b"),
    ("lone.example", 0, "all", 20, "a?b"),
    ("\u20acshop", 0, "all", 20, "tbxrbw456&"),
    ("?shop", 0, "all", 20, "tbxrbw456&"),
    ("short.example", 0, "all", 4, "tbxrbw456&"),
    ("short.example", 1, "all", 4, "tbxrbw456&"),
    ("grouped.example", 0, "grouped:1111111", 94, "correct horse"),
    ("grouped.example", 0, "grouped:0010000", 4, "correct horse"),
    ("grouped.example", 0, "grouped:1100010", 20, "correct horse"),
    ("grouped.example", 0, "grouped:0001111", 128, "correct horse"),
    ("one.example", 0, "custom:x", 1, "correct horse"),
    ("one.example", 0, "custom:x", 20, "correct horse"),
    ("ten.example", 0, "custom:9876543210", 20, "correct horse"),
    ("spaces.example", 0, "custom:ba a", 20, "correct horse"),
    ("wide.example", 0, SET257, 1, "correct horse"),
    ("wide.example", 0, SET257, 128, "correct horse"),
    ("widest.example", 0, "range:8000-FFFE", 4, "correct horse"),
    ("widest.example", 4294967295, "range:8000-FFFE", 128, "correct horse"),
    ("hex.example", 0, "hexl", 1, "correct horse"),
    ("hex.example", 0, "hexl", 64, "correct horse"),
    ("hex.example", 0, "hexu", 128, "correct horse"),
    ("hex.example", 1, "hexu", 4, "correct horse"),
]


def exhausted_row():
    """Seven classes in seven characters: about one label in six runs the stream out."""
    for i in range(1000):
        label = "exhaust-%d" % i
        if password(label, 0, "grouped:1111111", 7, "correct horse")[1] is None:
            return (label, 0, "grouped:1111111", 7, "correct horse")
    raise SystemExit("no exhausted row found")


def main():
    rows = ROWS + [exhausted_row()]
    out = sys.stdout
    out.write("id\tlabel\tcounter\tset\tlength\tmaster\tcandidates\texpected\n")
    for number, (label, counter, set_words, length, master) in enumerate(rows, 1):
        candidates, result = password(label, counter, set_words, length, master)
        expected = "EXHAUSTED" if result is None else escape(result)
        shown_set = set_words if set_words.startswith("range:") else escape(units(set_words))
        out.write("\t".join(["S%02d" % number, escape(units(label)), str(counter), shown_set,
                             str(length), escape(units(master)), str(candidates), expected]) + "\n")


if __name__ == "__main__":
    main()
