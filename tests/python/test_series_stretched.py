"""Each series of every catalog example (each list of numbers, each inner
list of a series or a matrix) stretched on its own to +-1.7e308 while the
others keep the example's values: every coordinate stays finite and inside
its svg, and every number the page writes reads as its data as the number
sweep asks (ticks apart, at their places, in one form; no saturated integer,
no endless text). In this module and in both earlier builds. A family added
to the catalog is swept without a word here."""
import functools
import math
import multiprocessing
import re
from concurrent.futures import ProcessPoolExecutor

import pytest

import catalog_kit
import earlier_kit
import number_sweep_kit as kit
from test_value_spans import NOT_SWEPT, NOT_SWEPT_ROWS, coordinates

# Cases that still fail, (family, variant, series, check): a fault text each
# shows (in every build unless said). Mend the page, then drop its row.
KNOWN_FAULTS = {
    # (a progress bar's maximum given below its value is replaced by one the
    # page takes from the value and target, which no sum of the payload's
    # lists gives, and 1450 of 1.7e308 is a share of 0.00%: the sweep cannot
    # derive them)
    ('bullet', 'progress', 'max_vals', 'read'):
        "'69.44%' in '69.44%' reads as no datum, card value or tick",
}
BUILDS = ("current",) + earlier_kit.FILES


def coordinate_faults(page):
    """Coordinates that are not finite or leave their svg (a pixel of room)."""
    out = []
    for root in kit.svgs_of(page):
        if isinstance(root, Exception):
            continue
        try:
            w, h = float(root.get("width")), float(root.get("height"))
        except (TypeError, ValueError):
            continue
        xs, ys = coordinates(root, False)
        if not all(map(math.isfinite, xs + ys)):
            out.append("coordinate: a coordinate is not finite")
        elif (xs and (min(xs) < -1 or max(xs) > w + 1)) or (ys and (min(ys) < -1 or max(ys) > h + 1)):
            out.append(f"coordinate: a mark leaves the svg: x {min(xs):.0f}..{max(xs):.0f}, "
                       f"y {min(ys):.0f}..{max(ys):.0f} of {w:.0f}x{h:.0f}")
    return out


def check_of(fault):
    return "coordinate" if fault.startswith("coordinate:") else kit.check_of(fault)


def row_faults(row):
    """{series: faults} of one family/variant."""
    family, variant = row
    call, payload = kit.example(family, variant)
    found = {}
    for name, p in kit.one_stretched(payload, family).items():
        page, err = catalog_kit.render(call, p)
        f = kit.page_faults(page, err, p, family, variant)
        if family not in NOT_SWEPT and row not in NOT_SWEPT_ROWS:
            f += coordinate_faults(page)
        if f:
            found[name] = sorted(set(f))
    return found


def faults_of_every_row(workers=4):
    """{"family/variant/series": faults} over the whole catalog."""
    rows = kit.rows()
    # fresh interpreters: a fork would copy the engine's worker threads' locks
    with ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("spawn")) as pool:
        results = list(pool.map(row_faults, rows, chunksize=4))
    return {f"{f}/{v}/{s}": fs for (f, v), found in zip(rows, results) for s, fs in found.items()}


@functools.lru_cache(maxsize=None)
def faults_by_build():
    """{build: {(family, variant, series, check): [fault texts]}}."""
    return kit.faults_in_every_build("test_series_stretched", "faults_of_every_row", check_of)


@pytest.mark.parametrize("build", BUILDS)
def test_each_series_stretched_alone_reads_as_its_data(build):
    new = {k: v for k, v in faults_by_build()[build].items() if k not in KNOWN_FAULTS}
    assert new == {}


def test_known_faults_still_show():
    # a mended page drops its row, so the table says what is still wrong
    shown = set().union(*(set(found) for found in faults_by_build().values()))
    assert sorted(set(KNOWN_FAULTS) - shown) == []


def test_every_row_of_several_series_is_stretched_one_at_a_time():
    stretched = 0
    for family, variant in kit.rows():
        _, payload = kit.example(family, variant)
        series = kit.series_of(payload, family)
        got = kit.one_stretched(payload, family)
        assert len(got) == (len(series) if len(series) > 1 else 0), (family, variant)
        for name, p in got.items():
            # that series spans the double range, every other value is the example's
            changed = [k for k in p if p[k] != payload[k]]
            assert len(changed) == 1, (family, variant, name, changed)
            vals = list(kit.numbers(p[changed[0]]))
            assert max(vals) == pytest.approx(kit.BIG) and min(vals) == pytest.approx(-kit.BIG)
        stretched += len(got)
    assert stretched > 0


def test_the_grouped_boxplot_of_three_series_is_stretched_per_series():
    p = {"labels": ["A", "B", "C"], "series": [[1.0, 3.0, 2.0], [5.0, 9.0, 7.0], [2.0, 2.0, 2.0]],
         "variant": "grouped"}
    got = kit.one_stretched(p, "boxplot")
    # a constant series has no span to stretch
    assert sorted(got) == ["series[0]", "series[1]"]
    assert got["series[0]"]["series"] == [[-kit.BIG, kit.BIG, 0.0], [5.0, 9.0, 7.0], [2.0, 2.0, 2.0]]


def test_every_series_of_a_grouped_boxplot_stretched_on_its_own_stays_on_the_page():
    # each series centred and stretched to its own +-1.7e308 at once
    series = [[12, 15, 14, 18, 21, 17, 16, 19, 13], [22, 25, 19, 28, 24, 27, 23, 26, 21],
              [9, 11, 8, 14, 10, 12, 13, 7, 11]]
    for variant in ("grouped", "notched"):
        p = {"labels": ["A", "B", "C"], "variant": variant, "series_names": ["2024", "2025", "2026"],
             "series": [kit.stretched_list(s) for s in series]}
        page, err = catalog_kit.render("boxplot", p)
        assert coordinate_faults(page) == [] and kit.page_faults(page, err, p, "boxplot", variant) == []
        # the boxes of one series stand apart, none squeezed to its 2 px floor
        if variant == "grouped":
            heights = [int(h) for h in re.findall(r'<rect data-idx="\d+"[^>]* height="(\d+)"', page)]
            assert len(heights) == 9 and min(heights) > 2, heights


@pytest.mark.parametrize("page,fault", [
    ('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80"><rect x="10" y="-2147483202" width="5" '
     'height="2147483627"/></svg>', "leaves"),
    ('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80"><circle cx="nan" cy="4" r="2"/></svg>',
     "not finite"),
])
def test_a_mark_off_its_svg_is_caught(page, fault):
    assert any(fault in f for f in coordinate_faults(page))
    assert coordinate_faults(page.replace("-2147483202", "10").replace("2147483627", "20")
                             .replace("nan", "4")) == []
