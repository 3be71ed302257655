"""KorvDFrame string methods: case mapping checked against Python's str,
code-point counts and slices, padding, splitting, and the regex methods
beside Python's re where both engines mean the same."""
import random
import re

import pytest

import korvanth as zk

nan = float("nan")


def col(values, method, *args, out=None):
    return getattr(zk.KorvDFrame({"c": values}), method)("c", *args).column(out or "c")


SAMPLES = ["Straße", "ΟΔΟΣ", "ΣΑΣ.", "Σ", "aΣ b", "İstanbul", "ǅemal", "ﬁnal", "Ÿ", "ŉ", "ΐ", "Ω·Σ", "hello",
           "MIXED case", "ǈ", "Ꭰꭰ", "ꞵ", "ß ẞ", "ΑΣ'Σ", "x\u0301Σ"]


def test_case_mapping_matches_python_str():
    assert col(SAMPLES, "str_upper") == [s.upper() for s in SAMPLES]
    assert col(SAMPLES, "str_lower") == [s.lower() for s in SAMPLES]
    rnd = random.Random(1)
    cps = [c for c in range(0x20, 0x2FFFF) if not 0xD800 <= c < 0xE000]
    words = ["".join(chr(rnd.choice(cps)) for _ in range(rnd.randint(1, 8))) for _ in range(3000)]
    words = [w for w in words if w.strip() == w and w]
    assert col(words, "str_upper") == [w.upper() for w in words]
    assert col(words, "str_lower") == [w.lower() for w in words]


def test_kinds_become_texts():
    assert col([1.0, nan, 2.5], "str_upper") == ["1", "", "2.5"]
    assert col([True, False], "str_upper") == ["TRUE", "FALSE"]


def test_strip_len_slice_pad():
    assert col(["\u00a0 a b\u3000", "\u200bx", "   "], "str_strip") == ["a b", "\u200bx", ""]
    f = zk.KorvDFrame({"c": ["héllo", "", "Straße"]})
    assert f.str_len("c").column("c_len") == [5.0, 0.0, 6.0]
    assert f.str_upper("c").str_len("c").column("c_len")[2] == 7.0
    for (start, end), want in {(1, None): "ello", (-3, None): "llo", (1, -1): "ell", (10, None): "",
                               (3, 1): "", (-10, 2): "he"}.items():
        assert col(["hello"], "str_slice", start, end) == [want]
        assert col(["hello"], "substr", start, end) == [want]
    assert col(["héllo"], "str_slice", 1, 3) == ["él"]
    for side, want in {"both": "*ab**", "left": "***ab", "right": "ab***", "center": "***ab"}.items():
        assert col(["ab"], "str_pad", 5, side, "*") == [want]
    assert col(["ab"], "pad_str", 4, "left", "xyz") == ["xxab"]
    assert col(["ab"], "str_pad", 4, "left", "") == ["  ab"]
    assert col(["ab"], "str_pad", 1) == ["ab"]
    with pytest.raises(ValueError, match="str_pad"):
        col(["ab"], "str_pad", 2 ** 62)
    with pytest.raises(OverflowError):
        col(["ab"], "str_pad", -1)


PAD_REFUSALS = [
    # frame, method, width, fillchar, padded bytes, bound
    (["x", "y", "z", "w"], "str_pad", 10 ** 9, " ", 4 * 10 ** 9 + 4 * 32, 1 << 28),
    (["x", "y", "z", "w"], "pad_str", 10 ** 9, " ", 4 * 10 ** 9 + 4 * 32, 1 << 28),
    # two bytes a fill character
    (["ab"], "str_pad", 2 ** 27 + 2, "\u00e9", 2 ** 28 + 2 + 32, 1 << 28),
    # a column of 6.4 MB may grow 64 times, not more
    (["a" * 99_968] * 64, "str_pad", 6_399_969, " ", 64 * (6_399_969 + 32), 64 * 64 * 100_000),
    # past 64 bits
    (["ab"], "str_pad", 2 ** 64 - 1, "\u00e9", None, 1 << 28),
]


@pytest.mark.parametrize("values,method,width,fill,size,bound", PAD_REFUSALS)
def test_padding_far_past_the_column_is_refused_at_once_by_name(values, method, width, fill, size, bound):
    f = zk.KorvDFrame({"c": values})
    before = sum(len(v.encode()) + 32 for v in values)
    with pytest.raises(ValueError) as e:
        getattr(f, method)("c", width, "left", fill)
    grown = "more than 2^64 - 1" if size is None else str(size)
    assert str(e.value) == (f"{method}: width {width} would make column 'c' {grown} bytes, more than the "
                            f"{bound} bytes a column of {before} bytes may grow to on this machine")


def test_padding_just_within_the_bound_is_built():
    f = zk.KorvDFrame({"c": ["a" * 99_968] * 64})
    assert [len(v) for v in f.str_pad("c", 6_399_968, "both", "*").column("c")] == [6_399_968] * 64


def test_cat_split_replace():
    f = zk.KorvDFrame({"a": ["x", "y"], "b": [1.0, nan]})
    assert f.str_cat(["a", "b"], "-", "ab").column("ab") == ["x-1", "y-"]
    assert f.concat_str(["a", "a"], "", "a").columns() == ["a", "b"]
    assert f.str_join([], ",", "e").column("e") == ["", ""]
    with pytest.raises(KeyError, match="no column 'q'"):
        f.str_cat(["a", "q", "r"], ",", "o")
    with pytest.raises(TypeError):
        f.str_cat("ab", ",", "o")
    s = ["a,b,,c", ",x", "none"]
    for i in range(5):
        want = [(v.split(",") + [""] * 9)[i] for v in s]
        assert col(s, "str_split_get", ",", i, out=f"c_split{i}") == want
    assert [col(["ab"], "str_split_get", "", i, out=f"c_split{i}")[0] for i in range(5)] == ["", "a", "b", "", ""]
    assert col(["aaa", "", "héllo"], "str_replace", "a", "b") == ["bbb", "", "héllo"]
    assert col(["ab", ""], "str_replace", "", "-") == ["-a-b-", "-"]
    assert col(["aaaa"], "str_replace", "aa", "a") == ["aa"]


def test_plain_predicates_and_regex_methods():
    f = zk.KorvDFrame({"c": ["apple pie", "Apple", "banana", ""]})
    assert f.str_contains("c", "pp") == [True, True, False, False]
    assert f.str_contains("c", "") == [True] * 4
    assert f.str_startswith("c", "A") == [False, True, False, False]
    assert f.str_endswith("c", "na") == [False, False, True, False]
    assert f.str_match("c", "^a") == [True, False, False, False]
    assert f.str_match("c", "") == [True] * 4
    assert f.str_extract("c", r"(p+)").column("c_extract") == ["pp", "pp", "", ""]
    assert f.str_extract("c", r"an").column("c_extract") == ["", "", "an", ""]
    assert f.str_extract("c", r"b(x)?an").column("c_extract") == ["", "", "ban", ""]
    assert f.str_count("c", "a").column("c_count") == [1.0, 0.0, 3.0, 0.0]
    # no empty match where a counted match ended
    assert col(["baaa"], "str_count", "a*", out="c_count") == [2.0]
    with pytest.raises(ValueError):
        f.str_match("missing", "(")
    with pytest.raises(ValueError):
        f.str_count("c", r"(a)\1")
    with pytest.raises(KeyError, match="no column 'z'"):
        f.str_match("z", "a")


def test_unicode_classes_agree_with_python_re():
    values = ["١٢٣", "abc", "日本語", "x y", "a\u00a0b", "Ωmega_1", "-"]
    for pat in (r"\d+", r"^\w+$", r"\s", r"[\d]", r"\D", r"\W"):
        got = zk.KorvDFrame({"c": values}).str_match("c", pat)
        assert got == [re.search(pat, v) is not None for v in values], pat


# A child process under an address-space cap: a result that cannot be
# allocated raises MemoryError (it used to end the process), and the frame
# works again afterwards.
CAPPED = r"""
import resource, sys
import korvanth as zk
rows, pattern, repl = int(sys.argv[1]), sys.argv[2], "x" * int(sys.argv[3])
df = zk.KorvDFrame({"s": ["ab" * 500] * rows})
df.str_replace("s", "a", "b")  # the pool's threads exist before the cap
with open("/proc/self/status") as f:
    vm = next(int(l.split()[1]) for l in f if l.startswith("VmSize:")) * 1024
cap = vm + (256 << 20)
resource.setrlimit(resource.RLIMIT_AS, (cap, resource.RLIM_INFINITY))
try:
    df.str_replace("s", pattern, repl)
    print("no error")
except MemoryError:
    print("MemoryError")
# The allocator keeps what it reserved for a while; with the cap lifted the
# same frame works again.
resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
print(df.str_replace("s", "a", "c").column("s")[0][:4])
"""


@pytest.mark.parametrize("rows,pattern,repl", [
    (400, "a", 20_000),       # one range on the calling thread, 4 GB asked
    (40_000, "a", 200),       # many ranges on the pool, 4 GB asked
    (40_000, "", 100),        # the empty pattern reserves its result up front
])
def test_str_replace_past_memory_raises_memory_error(rows, pattern, repl):
    import subprocess
    import sys
    r = subprocess.run([sys.executable, "-c", CAPPED, str(rows), pattern, str(repl)],
                       capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, (r.returncode, r.stderr[-2000:])
    assert r.stdout.split() == ["MemoryError", "cbcb"]
