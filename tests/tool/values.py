#!/usr/bin/env python3
"""jsonfmt against Python's json module: what it accepts comes back value for
value in every layout, and what is not RFC 8259 JSON is refused with the
line and column at fault.

Usage: values.py JSONFMT WORK [--emulator 'CMD|ARG...']
"""
import argparse
import json
import math
import os
import random
import re
import struct
import subprocess
import sys

LAYOUTS = [[], ["-c"], ["--one-line"], ["--tabs", "--crlf"], ["--indent", "0"]]

FIXTURES = [
    b'{"a": 1, "b": [true, false, null], "c": {"d": "e"}}',
    b'[]', b'{}', b'[[]]', b'[{}]', b'0', b'"text"', b'null', b'true',
    b'[0, -0, 1, -1, 9223372036854775807, -9223372036854775808, 4294967377]',
    b'[2.5, -0.0, 0.0, 1e6, 1E-3, 1.5e+10, 100.0, 0.001, 1e-400]',
    b'["\\"\\\\\\/\\b\\f\\n\\r\\t", "\\u00e9\\u20ac", "\\ud83d\\ude00", "\xc3\xa9 \xf0\xa0\x80\x80"]',
    b'{"": "", "a": 1, "a": 2}',
    b' \t\r\n[1 , 2 ]\n\n',
    b'[' * 200 + b']' * 200,
    b'[52.520008, 1703426400.123, 0.1, 3.14159265358979, 2.2250738585072014e-308]',
    b'[5e-324, 1.7976931348623157e308, 123456789012345678901234567890.0, 0.30000000000000004]',
    b'["bell\\u0007", "\\u001f\\u0001", "esc\\u001b"]',
    b'{"ctl\\u0002": 1}',
    b'{"\\u0000name": "nul\\u0000inside"}',
    # A leading byte order mark is read past, never written; U+FEFF in a text
    # is a character like any other.
    b'\xef\xbb\xbf{"a": ["\xef\xbb\xbf", "\\ufeff"]}',
    b'\xef\xbb\xbf \r\n[1]',
]

# (input, "line:column: start of the reason")
REFUSED = [
    (b'[1,]', '1:4: expected a value'),
    (b'{"a":1,}', '1:8: expected a member name'),
    (b'["\\x"]', "1:3: an unknown escape '\\x'"),
    (b'["a\x07b"]', '1:4: a raw control character (byte 0x07)'),
    (b'["a\nb"]', '1:4: a raw control character (byte 0x0a)'),
    (b'[-]', "1:3: expected a digit, not ']'"),
    (b'{"a":1}\x00{"b":2}', '1:8: more after the end of the document: byte 0x00'),
    (b'[1] [2]', "1:5: more after the end of the document: '['"),
    (b'[1]\n\n  x', "3:3: more after the end of the document: 'x'"),
    (b'[01]', '1:2: a number with a leading zero'),
    (b'[1.]', "1:4: expected a digit after '.'"),
    (b'[.5]', "1:2: expected a value, not '.'"),
    (b'[1e]', '1:4: expected a digit in the exponent'),
    (b'[+1]', "1:2: expected a value, not '+'"),
    (b'[9223372036854775808]', '1:2: an integer beyond the 64 bits'),
    (b'[-9223372036854775809]', '1:2: an integer beyond the 64 bits'),
    (b'[18446744073709551616]', '1:2: an integer beyond the 64 bits'),
    (b'[1e999]', '1:2: a number beyond the range of a double'),
    (b'[-1e400]', '1:2: a number beyond the range of a double'),
    (b'["\\ud840\\udc00"]', '1:3: a surrogate pair for a character beyond U+1FFFF'),
    (b'["\\udbff\\udfff"]', '1:3: a surrogate pair for a character beyond U+1FFFF'),
    (b'["\\ud800"]', '1:3: a \\u escape for the first half of a surrogate pair'),
    (b'["\\ud800\\u0041"]', '1:3: a \\u escape for the first half of a surrogate pair'),
    (b'["\\udc00"]', '1:3: a \\u escape for the second half'),
    (b'["\\u12"]', '1:7: expected a hexadecimal digit'),
    (b'["open', '1:2: a text that is never closed'),
    (b'[1', "1:3: expected ',' or ']', not the end of the input"),
    (b'{"a" 1}', "1:6: expected ':' after the member name, not '1'"),
    (b"{'a': 1}", "1:2: expected a member name in double quotes, not '''"),
    (b'[tru]', "1:2: expected 'true'"),
    (b'[nul]', "1:2: expected 'null'"),
    (b'\xef\xbb\xbf', 'empty input'),
    (b'\xef\xbb\xbf\xef\xbb\xbf[]', '1:1: expected a value, not byte 0xef'),
    (b' \xef\xbb\xbf[]', '1:2: expected a value, not byte 0xef'),
    (b'\xef\xbb\xbf[1,]', '1:4: expected a value'),
    (b' \n ', '2:2: no value, only white space'),
    (b'[1 2]', "1:4: expected ',' or ']', not '2'"),
    (b'{"a":1 "b":2}', "1:8: expected ',' or '}', not '\"'"),
    (b'[/* c */ 1]', "1:2: expected a value, not '/'"),
]


class Object:
    """An object as its members in order, duplicates kept."""

    def __init__(self, pairs):
        self.pairs = pairs


def load(text):
    return json.loads(text, object_pairs_hook=Object)


def same(a, b):
    if type(a) is not type(b):
        return False
    if isinstance(a, Object):
        return len(a.pairs) == len(b.pairs) and all(
            x[0] == y[0] and same(x[1], y[1]) for x, y in zip(a.pairs, b.pairs))
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, float):
        return a == b and math.copysign(1, a) == math.copysign(1, b)
    return a == b


def sorted_keys(value):
    """What -S makes of value: members by name, Python's code point order
    being the byte order of UTF-8, and sorted() being stable."""
    if isinstance(value, Object):
        return Object(sorted(((k, sorted_keys(v)) for k, v in value.pairs), key=lambda p: p[0]))
    if isinstance(value, list):
        return [sorted_keys(v) for v in value]
    return value


class Tool:
    def __init__(self, jsonfmt, emulator, work):
        self.command = [part for part in emulator.split("|") if part] + [jsonfmt]
        self.work = work
        self.count = 0

    def run(self, options, document):
        self.count += 1
        path = os.path.join(self.work, "in-%d.json" % self.count)
        with open(path, "wb") as f:
            f.write(document)
        done = subprocess.run(self.command + options + [path], capture_output=True)
        os.remove(path)
        return done, path


def check_round_trip(tool, document, failures):
    expected = load(document.decode("utf-8-sig"))
    for layout in LAYOUTS + [["-S"]]:
        done, _ = tool.run(layout, document)
        want = sorted_keys(expected) if layout == ["-S"] else expected
        if done.returncode != 0:
            failures.append("%r %s: exit %d: %s" % (document[:60], layout, done.returncode,
                                                    done.stderr.decode(errors="replace")))
        elif done.stdout.startswith(b"\xef\xbb\xbf"):
            failures.append("%r %s: written with a byte order mark" % (document[:60], layout))
        elif not same(load(done.stdout.decode("utf-8")), want):
            failures.append("%r %s: came back as %r" % (document[:60], layout, done.stdout[:200]))


def check_refusal(tool, document, reason, failures):
    done, path = tool.run(["-c"], document)
    stderr = done.stderr.decode(errors="replace")
    pattern = "^jsonfmt: " + re.escape(path + ": " + reason)
    if done.returncode != 1 or done.stdout or not re.match(pattern, stderr):
        failures.append("%r: exit %d, stdout %r, stderr %r, wanted %r" % (
            document, done.returncode, done.stdout[:80], stderr, reason))


def random_text(rng):
    pieces = []
    for _ in range(rng.randrange(8)):
        kind = rng.randrange(6)
        if kind == 0:
            pieces.append(chr(rng.randrange(0, 0x80)))
        elif kind == 1:
            pieces.append(chr(rng.randrange(0x80, 0xd800)))
        elif kind == 2:
            pieces.append(chr(rng.randrange(0x10000, 0x20000)))
        elif kind == 3:
            pieces.append('"\\/')
        else:
            pieces.append("abc"[rng.randrange(3)])
    return "".join(pieces)


def random_double(rng):
    """Any finite double, from its bits."""
    while True:
        value = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
        if math.isfinite(value):
            return value


def random_value(rng, depth):
    kind = rng.randrange(9 if depth < 6 else 6)
    if kind == 0:
        return rng.choice([True, False, None])
    if kind == 1:
        return rng.randrange(-2 ** 63, 2 ** 63)
    if kind == 2:
        return rng.choice([0, -1, 2 ** 63 - 1, -2 ** 63, 2 ** 32 + 81])
    if kind == 3:
        return random_double(rng)
    if kind in (4, 5):
        return random_text(rng)
    if kind == 6:
        return [random_value(rng, depth + 1) for _ in range(rng.randrange(5))]
    return Object([(random_text(rng), random_value(rng, depth + 1))
                   for _ in range(rng.randrange(5))])


def dumped(value, ascii_only):
    if isinstance(value, Object):
        return "{" + ",".join(dumped(k, ascii_only) + ":" + dumped(v, ascii_only)
                              for k, v in value.pairs) + "}"
    if isinstance(value, list):
        return "[" + ",".join(dumped(v, ascii_only) for v in value) + "]"
    return json.dumps(value, ensure_ascii=ascii_only)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("jsonfmt")
    parser.add_argument("work")
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    tool = Tool(args.jsonfmt, args.emulator, args.work)
    failures = []
    for document in FIXTURES:
        check_round_trip(tool, document, failures)
    for document, reason in REFUSED:
        check_refusal(tool, document, reason, failures)
    # Random documents, one array of many so that the emulator starts once
    # per layout. UTF-8 raw, or \u escapes with plane-1 surrogate pairs.
    rng = random.Random(14)
    values = [random_value(rng, 0) for _ in range(300)]
    for ascii_only in (False, True):
        check_round_trip(tool, dumped(values, ascii_only).encode("utf-8"), failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
