#!/usr/bin/python3
"""Writes peerschemes.tsv: passwords of the schemes lp2 (LessPass 2) and mpw (Master Password /
Spectre), computed independently of the C++ code with Python's hashlib and hmac and the drawing rules
written out here again.

    /usr/bin/python3 tests/data/peerschemes_vectors.py > tests/data/peerschemes.tsv
    /usr/bin/python3 tests/data/peerschemes_vectors.py --check tests/data/peers
    /usr/bin/python3 tests/data/peerschemes_vectors.py --strength

--check runs this reading of the rules over the peers' own rows instead and prints how many matched,
so that a mistake here shows before it reaches the table.

lp2, byte for byte:
- salt = UTF-8(site) UTF-8(login) lowercase hex of the counter (10 -> "a");
- E = PBKDF2-HMAC-SHA256(UTF-8(master), salt, 100000, 32 bytes) as one big-endian integer;
- the used groups (lowercase, uppercase, digits, the 32 ASCII symbols) joined are the pool; draw
  len - groups characters with (E, r) = divmod(E, len(pool)), then one of each used group the same way,
  then insert those one by one at (E, r) = divmod(E, len(password)).

mpw, byte for byte:
- user key = scrypt(UTF-8(master), "com.lyndir.masterpassword" be32(|name|) UTF-8(name), N=32768,
  r=8, p=2, 64 bytes); |name| in UTF-8 bytes for algorithm 3, code points for 0-2;
- site key = HMAC-SHA256(user key, scope be32(|site|) UTF-8(site) be32(counter)
  [be32(|context|) UTF-8(context)]); lengths in bytes for 2-3, code points for 0-1;
- template = templates[k0 % n]; character i = class[k(i+1) % size]; algorithm 0 reads a byte b as
  b*256 (b < 128) or b*256 + 255;
- key ID = uppercase hex of SHA-256(user key).

Columns as in the peers' generated-cases.tsv: id scheme site login master lowercase uppercase digits
symbols length counter name template algorithm purpose context expected. Escapes on UTF-16 units:
\\\\ \\t \\n, \\uXXXX for every unit outside printable ASCII.
"""
import hashlib
import hmac
import os
import sys

LP_GROUPS = [
    "abcdefghijklmnopqrstuvwxyz",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "0123456789",
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
]


def lp2_entropy(site, login, master, counter, iterations=100000, length=32):
    salt = (site + login + format(counter, "x")).encode("utf-8", "surrogatepass")
    return hashlib.pbkdf2_hmac("sha256", master.encode("utf-8", "surrogatepass"), salt, iterations, length)


def lp2_render(entropy, rules, length):
    e = int.from_bytes(entropy, "big")
    groups = [g for g, used in zip(LP_GROUPS, rules) if used]
    pool = "".join(groups)
    password = ""
    for _ in range(length - len(groups)):
        e, r = divmod(e, len(pool))
        password += pool[r]
    extra = []
    for g in groups:
        e, r = divmod(e, len(g))
        extra.append(g[r])
    for c in extra:
        e, r = divmod(e, len(password))
        password = password[:r] + c + password[r:]
    return password


def lp2(site, login, master, rules, length, counter):
    return lp2_render(lp2_entropy(site, login, master, counter), rules, length)


SCOPES = {
    "auth": "com.lyndir.masterpassword",
    "ident": "com.lyndir.masterpassword.login",
    "rec": "com.lyndir.masterpassword.answer",
}
TEMPLATES = {
    "maximum": ["anoxxxxxxxxxxxxxxxxx", "axxxxxxxxxxxxxxxxxno"],
    "long": ["CvcvnoCvcvCvcv", "CvcvCvcvnoCvcv", "CvcvCvcvCvcvno", "CvccnoCvcvCvcv", "CvccCvcvnoCvcv",
             "CvccCvcvCvcvno", "CvcvnoCvccCvcv", "CvcvCvccnoCvcv", "CvcvCvccCvcvno", "CvcvnoCvcvCvcc",
             "CvcvCvcvnoCvcc", "CvcvCvcvCvccno", "CvccnoCvccCvcv", "CvccCvccnoCvcv", "CvccCvccCvcvno",
             "CvcvnoCvccCvcc", "CvcvCvccnoCvcc", "CvcvCvccCvccno", "CvccnoCvcvCvcc", "CvccCvcvnoCvcc",
             "CvccCvcvCvccno"],
    "medium": ["CvcnoCvc", "CvcCvcno"],
    "short": ["Cvcn"],
    "basic": ["aaanaaan", "aannaaan", "aaannaaa"],
    "pin": ["nnnn"],
    "name": ["cvccvcvcv"],
    "phrase": ["cvcc cvc cvccvcv cvc", "cvc cvccvcvcv cvcv", "cv cvccv cvc cvcvccv"],
}
CLASSES = {
    "V": "AEIOU",
    "C": "BCDFGHJKLMNPQRSTVWXYZ",
    "v": "aeiou",
    "c": "bcdfghjklmnpqrstvwxyz",
    "A": "AEIOUBCDFGHJKLMNPQRSTVWXYZ",
    "a": "AEIOUaeiouBCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz",
    "n": "0123456789",
    "o": "@&%?,=[]_:-+*$#!'^~;()/.",
    "x": "AEIOUaeiouBCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz0123456789!@#$%^&*()",
    " ": " ",
}


def utf8(text):
    return text.encode("utf-8", "surrogatepass")


def be32(n):
    return n.to_bytes(4, "big")


def mpw_user_key(name, master, algorithm):
    size = len(utf8(name)) if algorithm >= 3 else len(name)
    salt = utf8(SCOPES["auth"]) + be32(size) + utf8(name)
    return hashlib.scrypt(utf8(master), salt=salt, n=32768, r=8, p=2, dklen=64, maxmem=128 * 1024 * 1024)


def key_id(user_key):
    return hashlib.sha256(user_key).hexdigest().upper()


def mpw(user_key, site, counter, template, purpose, context, algorithm):
    def size(text):
        return len(utf8(text)) if algorithm >= 2 else len(text)

    message = utf8(SCOPES[purpose]) + be32(size(site)) + utf8(site) + be32(counter)
    if context:
        message += be32(size(context)) + utf8(context)
    key = hmac.new(user_key, message, "sha256").digest()

    def index(b):
        if algorithm == 0:
            return b * 256 + (255 if b >= 128 else 0)
        return b

    templates = TEMPLATES[template.lower()]
    chosen = templates[index(key[0]) % len(templates)]
    return "".join(CLASSES[t][index(key[i + 1]) % len(CLASSES[t])] for i, t in enumerate(chosen))


def escape(text):
    raw = text.encode("utf-16-le", "surrogatepass")
    out = []
    for i in range(0, len(raw), 2):
        u = raw[i] | raw[i + 1] << 8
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


def unescape(field):
    units = []
    i = 0
    while i < len(field):
        c = field[i]
        if c == "\\" and i + 1 < len(field):
            n = field[i + 1]
            if n == "u":
                units.append(int(field[i + 2:i + 6], 16))
                i += 6
                continue
            units.append({"t": 9, "n": 10}.get(n, ord(n)))
            i += 2
            continue
        units.append(ord(c))
        i += 1
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le", "surrogatepass")


# Own cases: every rule subset's edges, both length bounds, counters with several hex digits, empty
# logins; every template, algorithm and purpose, with and without context; names, sites and masters
# in Latin-1, other BMP and (where bytes are counted, or in the master) non-BMP characters.
LP_CASES = [
    ("example.org", "", "password", (1, 1, 1, 1), 5, 1),
    ("example.org", "", "password", (1, 1, 1, 1), 35, 1),
    ("example.org", "me", "password", (0, 0, 0, 1), 5, 16),
    ("example.org", "me", "password", (1, 0, 0, 0), 35, 255),
    ("example.org", "me", "password", (0, 1, 0, 0), 20, 256),
    ("b\u00fccher.de", "j\u00fcrgen", "gr\u00fc\u00dfe", (1, 1, 0, 0), 12, 4096),
    ("\u4e2d\u6587.example", "\u0436\u0443\u043a", "\U0001f510 key \u2013 \U0001d11e", (0, 1, 1, 1), 16,
     4294967295),
    ("site with spaces", "a b", "  spaced  ", (1, 0, 1, 0), 8, 3),
    ("a", "", "x" * 200, (1, 1, 1, 1), 16, 1),
    ("%41", "%", "100%", (0, 0, 1, 1), 9, 100),
]
MPW_CASES = [
    # site, master, counter, name, template, algorithm, purpose, context
    ("example.org", "correct horse", 1, "Jane Doe", "Maximum", 3, "auth", ""),
    ("example.org", "correct horse", 1, "Jane Doe", "Long", 0, "auth", ""),
    ("example.org", "correct horse", 2, "Jane Doe", "Medium", 1, "auth", ""),
    ("example.org", "correct horse", 3, "Jane Doe", "Short", 2, "auth", ""),
    ("example.org", "correct horse", 4294967295, "Jane Doe", "Basic", 3, "auth", ""),
    ("example.org", "correct horse", 1, "Jane Doe", "PIN", 0, "auth", ""),
    ("example.org", "correct horse", 1, "Jane Doe", "Name", 1, "ident", ""),
    ("example.org", "correct horse", 1, "Jane Doe", "Phrase", 2, "rec", "first pet"),
    ("b\u00fccher.de", "gr\u00fc\u00dfe", 1, "J\u00fcrgen M\u00fcller", "Long", 0, "auth", ""),
    ("b\u00fccher.de", "gr\u00fc\u00dfe", 1, "J\u00fcrgen M\u00fcller", "Long", 1, "rec", "caf\u00e9"),
    ("b\u00fccher.de", "gr\u00fc\u00dfe", 1, "J\u00fcrgen M\u00fcller", "Long", 2, "rec", "caf\u00e9"),
    ("b\u00fccher.de", "gr\u00fc\u00dfe", 1, "J\u00fcrgen M\u00fcller", "Long", 3, "rec", "caf\u00e9"),
    ("\U0001f510.example", "\U0001d11e\u2665", 7, "\U0001f600 \u4e2d", "Maximum", 3, "ident", "\U0001f510"),
    ("\u4e2d\u6587.example", "\U0001d11e\u2665", 9, "\u0416\u0443\u043a", "Phrase", 0, "rec", "\u2665"),
    ("site", "pw", 1, "", "Name", 3, "auth", ""),
]


def generate(out):
    header = ["id", "scheme", "site", "login", "master", "lowercase", "uppercase", "digits", "symbols",
              "length", "counter", "name", "template", "algorithm", "purpose", "context", "expected"]
    out.write("\t".join(header) + "\n")
    for n, (site, login, master, rules, length, counter) in enumerate(LP_CASES, 1):
        row = ["own-lp2-%02d" % n, "lp2", escape(site), escape(login), escape(master)]
        row += [str(r) for r in rules] + [str(length), str(counter), "", "", "", "", ""]
        row.append(escape(lp2(site, login, master, rules, length, counter)))
        out.write("\t".join(row) + "\n")
    keys = {}
    for n, (site, master, counter, name, template, algorithm, purpose, context) in enumerate(MPW_CASES, 1):
        key = keys.setdefault((name, master, algorithm), mpw_user_key(name, master, algorithm))
        row = ["own-mpw-%02d" % n, "mpw", escape(site), "", escape(master), "", "", "", "", "", str(counter),
               escape(name), template, str(algorithm), purpose, escape(context)]
        row.append(escape(mpw(key, site, counter, template, purpose, context, algorithm)))
        out.write("\t".join(row) + "\n")


def rows(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]


def check(folder):
    good = bad = 0

    def see(ok, what):
        nonlocal good, bad
        good, bad = good + ok, bad + (not ok)
        if not ok:
            print("MISMATCH", what)

    for r in rows(os.path.join(folder, "lesspass-vectors.txt")):
        if r[1] == "password":
            rules = tuple(int(x) for x in r[4:8])
            see(lp2(r[2], r[3], r[10], rules, int(r[8]), int(r[9])) == r[11], r[0])
        elif r[1] == "entropy" and r[8] == "sha256":
            see(lp2_entropy(r[2], r[3], r[5], int(r[4]), int(r[6]), int(r[7])).hex() == r[9], r[0])
        elif r[1] == "pbkdf2":
            see(hashlib.pbkdf2_hmac(r[6], utf8(r[2]), utf8(r[3]), int(r[4]), int(r[5])).hex() == r[7], r[0])
        elif r[1] == "render":
            names = r[4].split(",")
            rules = tuple(int(g in names) for g in ("lowercase", "uppercase", "digits", "symbols"))
            see(lp2_render(bytes.fromhex(r[2]), rules, int(r[3])) == r[5], r[0])
        else:
            print("SKIPPED", r[0])
    keys = {}
    types = {"max": "maximum", "med": "medium"}
    purposes = {"authentication": "auth", "identification": "ident", "recovery": "rec"}
    for r in rows(os.path.join(folder, "mpw-vectors.txt"))[1:]:
        algorithm, name, master, site, counter = int(r[4]), r[5], r[6], r[7], int(r[8])
        kind, purpose, context, key_hex, expected = r[9], purposes[r[10].lower()], r[11], r[13], r[14]
        if kind == "Personal":
            print("SKIPPED", r[0])
            continue
        if kind.startswith("none"):
            site, counter, kind, algorithm = name, 1, "name", 3
        key = keys.setdefault((name, master, algorithm), mpw_user_key(name, master, algorithm))
        if key_hex:
            see(key_id(key) == key_hex, r[0] + " key ID")
        see(mpw(key, site, counter, types.get(kind.lower(), kind), purpose, context, algorithm) == expected, r[0])
    header = None
    for r in rows(os.path.join(folder, "generated-cases.tsv")):
        if header is None:
            header = r
            continue
        c = dict(zip(header, [unescape(x) for x in r]))
        if c["scheme"] == "lp2":
            rules = tuple(int(c[g]) for g in ("lowercase", "uppercase", "digits", "symbols"))
            got = lp2(c["site"], c["login"], c["master"], rules, int(c["length"]), int(c["counter"]))
        else:
            key = mpw_user_key(c["name"], c["master"], int(c["algorithm"]))
            got = mpw(key, c["site"], int(c["counter"]), c["template"], c["purpose"], c["context"],
                      int(c["algorithm"]))
        see(got == c["expected"], c["id"])
    print("matched", good, "mismatched", bad)
    return bad == 0


def strength():
    """The bits of choice of each mpw type (log2 of the results its templates give) and of lp2 at
    LessPass's defaults and at 6 digits (length x log2 of the pool), as tst_peerschemes expects them."""
    import math
    for name, templates in TEMPLATES.items():
        total = sum(math.prod(len(CLASSES[c]) for c in t) for t in templates)
        print("mpw", name, "%.4f" % math.log2(total))
    print("lp2 1111 16 %.4f" % (16 * math.log2(94)))
    print("lp2 0010 6 %.4f" % (6 * math.log2(10)))


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--strength":
        strength()
        sys.exit(0)
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(0 if check(sys.argv[2]) else 1)
    generate(sys.stdout)
