#!/usr/bin/python3
"""Writes siterecord.tsv: passwords of sites with their own settings, computed with Python's hashlib,
independently of Morlix's C++ code. Run it with Debian's python3: /usr/bin/python3 siterecord_vectors.py
> siterecord.tsv

The rules written out once more:
- input bytes: one byte per UTF-16 unit, the unit itself up to U+00FF and "?" above it; public string
  first, then the master password. A counter N >= 1 puts b"\\0morlix-counter\\0" + str(N) + b"\\0" in front.
- hex modes: the digest in lower- or upper-case hex digits.
- mapped modes: the set's units sorted by value; r = (r + byte) mod n for every digest byte, one unit
  each. all = "!".."~"; grouped joins the ticked groups; custom is the custom text.
- len=N keeps the first N characters (UTF-16 units); beyond the full length the site is refused.
- A field the record leaves out takes the global setting.

Columns: id label record g_hash g_mode g_groups g_custom master e_hash e_set e_len e_counter input_hex
expected (REFUSE: Make refuses the site; EMPTY_SET: the effective set is empty). e_set is the effective set as a record writes it (custom with %XXXX); e_len 0 is the full
length; text columns use the escapes \\t \\n \\\\ \\uXXXX (one UTF-16 unit).
"""
import hashlib

# Only the hash functions that hashlib has here, by the window's index.
HASHES = {2: "md5", 4: "ripemd160", 7: "sha1", 8: "sha224", 9: "sha256", 10: "sha384", 11: "sha512"}
NAMES = {2: "MD5", 4: "RIPEMD-160", 7: "SHA-1", 8: "SHA-224", 9: "SHA-256", 10: "SHA-384", 11: "SHA-512"}

GROUPS = ["abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789", "!?#-+.,;:_",
          "<({[]})>", "@$%&*=", "\"'/\\^`|~"]


def units(text):
    raw = text.encode("utf-16-le", "surrogatepass")
    return [raw[i] | raw[i + 1] << 8 for i in range(0, len(raw), 2)]


def from_units(values):
    return b"".join(v.to_bytes(2, "little") for v in values).decode("utf-16-le", "surrogatepass")


def input_bytes(text):
    return bytes(u if u <= 0xFF else 0x3F for u in units(text))


def set_units(mode, groups, custom):
    if mode == "all":
        return list(range(0x21, 0x7F))
    if mode == "grouped":
        return sorted(units("".join(g for g, bit in zip(GROUPS, groups) if bit == "1")))
    if mode == "custom":
        return sorted(units(custom))
    return None


def set_word(mode, groups, custom):
    if mode == "grouped":
        return "grouped:" + groups
    if mode == "custom":
        return "custom:" + "".join(chr(u) if 0x21 <= u <= 0x7E and u != 0x25 else "%%%04X" % u
                                   for u in units(custom))
    return mode


def parse_set(word):
    """A record's set word as (mode, groups, custom)."""
    if word.startswith("grouped:"):
        return "grouped", word[8:], ""
    if word.startswith("custom:"):
        text, out, i = word[7:], [], 0
        while i < len(text):
            if text[i] == "%":
                out.append(int(text[i + 1:i + 5], 16))
                i += 5
            else:
                out.append(ord(text[i]))
                i += 1
        return "custom", "1111111", from_units(out)
    return word, "1111111", ""


def password(label, master, hash_index, mode, groups, custom, length, counter):
    prefix = b"\0morlix-counter\0" + str(counter).encode() + b"\0" if counter else b""
    data = prefix + input_bytes(label) + input_bytes(master)
    digest = hashlib.new(HASHES[hash_index], data).digest()
    if mode in ("hexl", "hexu"):
        out = digest.hex()
        out = out.upper() if mode == "hexu" else out
    else:
        chars = set_units(mode, groups, custom)
        if not chars:
            return data, "EMPTY_SET"
        r, picked = 0, []
        for b in digest:
            r = (r + b) % len(chars)
            picked.append(chars[r])
        out = from_units(picked)
    if length > len(units(out)):
        return data, "REFUSE"  # a len beyond what the hash and mode make damages the record
    return data, from_units(units(out)[:length]) if length else out


def escape(text):
    out = []
    for u in units(text):
        c = chr(u) if u < 0xD800 or u > 0xDFFF else None
        if u == 0x5C:
            out.append("\\\\")
        elif u == 0x09:
            out.append("\\t")
        elif u == 0x0A:
            out.append("\\n")
        elif 0x20 <= u <= 0x7E:
            out.append(c)
        else:
            out.append("\\u%04X" % u)
    return "".join(out)


# id, label, record fields in the order the record gives them, global (hash, mode, groups, custom),
# master password.
CASES = [
    # A counter changes the input only by its prefix; counter 0 would be no prefix at all.
    ("counter-1", "mybank.example", [("counter", "1")], (9, "all", "1111111", ""), "correct horse"),
    ("counter-2", "mybank.example", [("counter", "2")], (9, "all", "1111111", ""), "correct horse"),
    ("counter-9", "old.example", [("counter", "9")], (2, "hexl", "1111111", ""), "pw"),
    ("counter-10", "old.example", [("counter", "10")], (2, "hexl", "1111111", ""), "pw"),
    ("counter-123", "Gr\u00fc\u00dfe", [("counter", "123")], (7, "grouped", "1110000", ""), "\u00e9t\u00e9"),
    ("counter-max", "x", [("counter", "4294967295")], (11, "hexu", "1111111", ""), "y"),
    ("counter-above-latin1", "\u043f\u0430\u0440", [("counter", "3")], (4, "all", "1111111", ""), "\u20ac"),
    # len keeps the first N characters of the mapped or hexadecimal result.
    ("len-1-mapped", "a.example", [("len", "1")], (9, "all", "1111111", ""), "m"),
    ("len-12-mapped", "mybank.example", [("hash", "SHA-256"), ("set", "grouped:1110000"), ("len", "12")],
     (2, "all", "1111111", ""), "correct horse"),
    ("len-full-mapped", "a.example", [("len", "16")], (2, "grouped", "0010000", ""), "m"),
    ("len-odd-hex", "a.example", [("set", "hexl"), ("len", "7")], (8, "all", "1111111", ""), "m"),
    ("len-full-hex", "a.example", [("len", "32")], (2, "hexu", "1111111", ""), "m"),
    ("len-128-hex", "a.example", [("len", "128"), ("hash", "sha-512"), ("set", "hexu")],
     (2, "all", "1111111", ""), "m"),
    ("len-beyond-global-hash", "a.example", [("len", "20")], (2, "all", "1111111", ""), "m"),
    ("len-beyond-own-hash", "a.example", [("len", "33"), ("hash", "MD5")], (11, "hexl", "1111111", ""), "m"),
    ("len-8-like-copy8", "site", [("len", "8")], (10, "custom", "1111111", "abc"), "master"),
    # Fields the record leaves out follow the global settings; those it names replace them.
    ("override-hash-only", "s.example", [("hash", "sha-1")], (9, "grouped", "1010101", ""), "k"),
    ("override-set-only", "s.example", [("set", "grouped:0101010")], (9, "hexl", "1111111", ""), "k"),
    ("override-both", "s.example", [("set", "all"), ("hash", "RIPEMD-160")], (2, "hexu", "0000000", ""), "k"),
    ("override-none", "s.example", [], (10, "custom", "1111111", "xyz"), "k"),
    ("override-hex-over-mapped", "s.example", [("set", "hexu")], (11, "custom", "1111111", ""), "k"),
    ("override-mapped-over-empty", "s.example", [("set", "all")], (7, "grouped", "0000000", ""), "k"),
    ("override-empty-over-mapped", "s.example", [("set", "grouped:0000000")], (7, "all", "1111111", ""), "k"),
    ("custom-space-euro-percent", "s.example", [("set", "custom:a%0020%20AC%0025")],
     (9, "all", "1111111", ""), "k"),
    ("custom-lone-surrogate", "s.example", [("set", "custom:%D83DZz"), ("hash", "sha-224")],
     (9, "all", "1111111", ""), "k"),
    ("custom-lowercase-hex-escape", "s.example", [("set", "custom:%00e9x")], (9, "all", "1111111", ""), "k"),
    ("all-fields", "s.example", [("counter", "7"), ("len", "12"), ("set", "custom:AB%007E"), ("hash", "md5")],
     (11, "hexl", "1111111", ""), "k"),
]

print("id\tlabel\trecord\tg_hash\tg_mode\tg_groups\tg_custom\tmaster\te_hash\te_set\te_len\te_counter\t"
      "input_hex\texpected")
for case_id, label, record_fields, (g_hash, g_mode, g_groups, g_custom), master in CASES:
    record = " ".join(["morlix/1"] + [f"{k}={v}" for k, v in record_fields])
    f = dict(record_fields)
    hash_index = next((i for i, n in NAMES.items() if n.lower() == f["hash"].lower()), None) \
        if "hash" in f else g_hash
    mode, groups, custom = parse_set(f["set"]) if "set" in f else (g_mode, g_groups, g_custom)
    length = int(f.get("len", "0"))
    counter = int(f.get("counter", "0"))
    data, expected = password(label, master, hash_index, mode, groups, custom, length, counter)
    print("\t".join([case_id, escape(label), record, str(g_hash), g_mode, g_groups, escape(g_custom),
                     escape(master), NAMES[hash_index], set_word(mode, groups, custom), str(length),
                     str(counter), data.hex(), escape(expected)]))
