"""A page past its budget draws fewer marks, never other numbers: every
catalog row of both builds grown to 10^5 items (catalog_kit.grown, distinct
and spread), with each datum of growth_kit.DATA (the spread items, values
sorted, one large item last, missing values, one bare NaN), is drawn
through the page door and whole (cut_numbers_kit, each in a child of its
own); where the door cut the page, every number it writes for a reader (its
cards, its texts: values, ticks, totals, N; its stderr lines' counts) is one
the whole page writes, but an "Other (N items)" item's card and the cut's
note. The page is within its budget too: a bare NaN is weighed as null is.
(The digits of the request's own names are no numbers of the page's; the
numbers a page script composes from its data arrays, a 3-D scene's axes and
cards, are not read here: only the markup and the stderr lines of such a
page are.)

CI takes every STRIDE-th row of each build with each datum (an offset of
its own a build and a datum, moved by KORV_SWEEP_SEED); KORV_SWEEP_WHOLE=1
takes every row with every datum of both
builds at 10^5 and 10^6 items (a whole page past the child's memory or time
is skipped, and says so)."""
import os

import pytest

import cut_numbers_kit
import earlier_kit
import far_growth_kit
import growth_kit

WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
STRIDE = 1 if WHOLE else 37
SIZES = (100_000, 1_000_000) if WHOLE else (100_000,)
BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}

# Rows the sweep does not draw ("family/variant"), with the reason.
SKIP = {}

# Pages known to write numbers their whole page does not ("family/variant
# datum build"), with what the run showed at 10^5 items: the door draws a
# page of a family with no thinning form from its leading items, so its
# shares, totals, statistics, ticks and counts are theirs; a thinned page
# that writes others is named with its forms (a grouped bar's value axis
# reaching its "Other" series' sum, a value text its crowded whole page
# leaves out). Strict: a row its family's thinning form mends shows here,
# to be struck out; cut_numbers_survey.py --families F,G draws those
# families' whole population and writes their rows again.
KNOWN = {
    "arc_diagram/basic spread current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic spread earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic sorted current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic sorted earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic missing current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic missing earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic bare NaN current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/basic bare NaN earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral spread current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral spread earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral sorted current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral sorted earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral missing current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral missing earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral bare NaN current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/bilateral bare NaN earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/directed spread current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/directed sorted current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/directed large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/directed missing current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/directed bare NaN current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/gradient spread earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/gradient sorted earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/gradient large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/gradient missing earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/gradient bare NaN earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal spread current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal spread earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal sorted current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal sorted earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal missing current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal missing earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal bare NaN current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/minimal bare NaN earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/weighted spread current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 22222.00",
    "arc_diagram/weighted spread earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 22222.00",
    "arc_diagram/weighted sorted current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 38269.00, 38270.00",
    "arc_diagram/weighted sorted earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 38269.00, 38270.00",
    "arc_diagram/weighted large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 22222.00",
    "arc_diagram/weighted large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 22222.00",
    "arc_diagram/weighted missing current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/weighted missing earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11111.00, 11112.00",
    "arc_diagram/weighted bare NaN current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11110.00, 22222.00",
    "arc_diagram/weighted bare NaN earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11110.00, 22222.00",
    "bar/diverging spread current": "thinned (bars decimated), numbers not its whole page's: texts -10.10, -3.35",
    "bar/diverging sorted current": "thinned (bars decimated), numbers not its whole page's: texts -5.97, 0.062",
    "bar/diverging large last current": "thinned (bars decimated), numbers not its whole page's: texts -4.63, -5.06",
    "bar/diverging missing current": "thinned (bars decimated), numbers not its whole page's: texts -0.23, -1.29",
    "bar/diverging bare NaN current": "thinned (bars decimated), numbers not its whole page's: texts -11.77, -2.96",
    "bar/grouped spread current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 129.00, 193.50",
    "bar/grouped spread earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 144.00, 216.00",
    "bar/grouped sorted current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 130.50, 174.00",
    "bar/grouped sorted earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 117.00, 156.00",
    "bar/grouped large last current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 108675, 130410",
    "bar/grouped large last earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 108675, 130410",
    "bar/grouped missing current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 108.00, 144.00",
    "bar/grouped missing earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 120.00, 150.00",
    "bar/grouped bare NaN current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 129.00, 193.50",
    "bar/grouped bare NaN earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 144.00, 216.00",
    "bar/grouped_stacked spread current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 135.00, 180.00",
    "bar/grouped_stacked spread earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 148.50, 198.00",
    "bar/grouped_stacked sorted current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 13.50, 27.00",
    "bar/grouped_stacked sorted earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 121.50, 162.00",
    "bar/grouped_stacked large last current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 14973, 29946",
    "bar/grouped_stacked large last earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 13041, 26082",
    "bar/grouped_stacked bare NaN current":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 135.00, 180.00",
    "bar/grouped_stacked bare NaN earlier":
        "thinned (series folded, categories decimated), numbers not its whole page's: texts 148.50, 198.00",
    "bar/marimekko spread current":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 238.00",
    "bar/marimekko spread earlier":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 235.00",
    "bar/marimekko sorted current":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 239.00",
    "bar/marimekko sorted earlier":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 235.00",
    "bar/marimekko large last current":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 238.00",
    "bar/marimekko large last earlier":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 235.00",
    "bar/marimekko missing current":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 260.00",
    "bar/marimekko missing earlier":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 259.00",
    "bar/marimekko bare NaN current":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 238.00",
    "bar/marimekko bare NaN earlier":
        "thinned (series folded, columns folded), numbers not its whole page's: texts 235.00",
    "bar/pictogram spread current":
        "thinned (items folded), numbers not its whole page's: texts 1000.00; stderr counts 1560",
    "bar/pictogram spread earlier":
        "thinned (items folded), numbers not its whole page's: texts 1000.00; stderr counts 1560",
    "bar/pictogram sorted current":
        "thinned (items folded), numbers not its whole page's: texts 1000.00; stderr counts 1556",
    "bar/pictogram sorted earlier":
        "thinned (items folded), numbers not its whole page's: texts 1000.00; stderr counts 1556",
    "bar/pictogram large last current":
        "thinned (items folded), numbers not its whole page's: texts 5000.00; stderr counts 811",
    "bar/pictogram large last earlier":
        "thinned (items folded), numbers not its whole page's: texts 5000.00; stderr counts 811",
    "bar/pictogram missing current":
        "thinned (items folded), numbers not its whole page's: texts 1000.00; stderr counts 1145",
    "bar/pictogram missing earlier":
        "thinned (items folded), numbers not its whole page's: texts 1000.00; stderr counts 1144",
    "bar/pictogram bare NaN current":
        "thinned (items folded), numbers not its whole page's: texts 1000.00; stderr counts 1560",
    "bar/pictogram bare NaN earlier":
        "thinned (items folded), numbers not its whole page's: texts 1000.00; stderr counts 1560",
    "boxplot/grouped spread earlier": "thinned (series folded, groups folded), numbers not its whole page's: texts 70",
    "boxplot/grouped sorted earlier": "thinned (series folded, groups folded), numbers not its whole page's: texts 70",
    "boxplot/grouped large last earlier":
        "thinned (series folded, groups folded, outliers sampled), numbers not its whole page's: texts 70",
    "boxplot/grouped missing earlier": "thinned (series folded, groups folded), numbers not its whole page's: texts 66",
    "boxplot/grouped bare NaN earlier":
        "thinned (series folded, groups folded), numbers not its whole page's: texts 70",
    "boxplot/strip spread current": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/strip spread earlier": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/strip large last current": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/strip large last earlier": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/strip bare NaN current": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/strip bare NaN earlier": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/swarm spread current": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/swarm spread earlier": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/swarm large last current": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/swarm large last earlier": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/swarm bare NaN current": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "boxplot/swarm bare NaN earlier": "thinned (points sampled), numbers not its whole page's: cards 10.00, 11.00",
    "candlestick/basic spread current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/basic spread earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/basic sorted current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/basic sorted earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/basic large last current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/basic large last earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/basic missing current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/basic missing earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/basic bare NaN current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/basic bare NaN earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/heikin spread current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/heikin spread earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/heikin sorted current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/heikin sorted earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/heikin large last current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/heikin large last earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/heikin missing current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/heikin missing earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/heikin bare NaN current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/heikin bare NaN earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/hollow spread current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/hollow spread earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/hollow sorted current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/hollow sorted earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/hollow large last current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/hollow large last earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/hollow missing current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/hollow missing earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/hollow bare NaN current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/hollow bare NaN earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/ohlc spread current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/ohlc spread earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/ohlc sorted current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/ohlc sorted earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/ohlc large last current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/ohlc large last earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/ohlc missing current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/ohlc missing earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/ohlc bare NaN current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/ohlc bare NaN earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/outlined spread current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/outlined spread earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/outlined sorted current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/outlined sorted earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/outlined large last current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/outlined large last earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/outlined missing current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/outlined missing earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1021, 1029",
    "candlestick/outlined bare NaN current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/outlined bare NaN earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range spread current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range spread earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range sorted current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range sorted earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range large last current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range large last earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range missing current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range missing earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range bare NaN current":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/range bare NaN earlier":
        "thinned (candles decimated), numbers not its whole page's: card titles 1004, 1012",
    "candlestick/volume spread current":
        "thinned (candles decimated), numbers not its whole page's: cards 160418.62030477563, 160431.2103899688; card titles 1004, 1012",
    "candlestick/volume sorted current":
        "thinned (candles decimated), numbers not its whole page's: cards 124839.64646388289, 125763.55759899209; card titles 1004, 1012",
    "candlestick/volume large last current":
        "thinned (candles decimated), numbers not its whole page's: cards 160418.62030477563, 160431.2103899688; card titles 1004, 1012",
    "candlestick/volume missing current":
        "thinned (candles decimated), numbers not its whole page's: cards 105519.48727381809, 105523.94434485241; card titles 1004, 1012",
    "candlestick/volume bare NaN current":
        "thinned (candles decimated), numbers not its whole page's: cards 160418.62030477563, 160431.2103899688; card titles 1004, 1012",
    "dumbbell/ranked spread current": "thinned (rows decimated), numbers not its whole page's: texts 17319, 20733",
    "dumbbell/ranked spread earlier": "thinned (rows decimated), numbers not its whole page's: texts 17319, 20733",
    "dumbbell/ranked sorted current": "thinned (rows decimated), numbers not its whole page's: texts 17075, 20488",
    "dumbbell/ranked sorted earlier": "thinned (rows decimated), numbers not its whole page's: texts 17075, 20488",
    "dumbbell/ranked large last current": "thinned (rows decimated), numbers not its whole page's: texts 17319, 20733",
    "dumbbell/ranked large last earlier": "thinned (rows decimated), numbers not its whole page's: texts 17319, 20733",
    "dumbbell/ranked missing current": "thinned (rows decimated), numbers not its whole page's: texts 18051, 21220",
    "dumbbell/ranked missing earlier": "thinned (rows decimated), numbers not its whole page's: texts 18051, 21220",
    "dumbbell/ranked bare NaN current": "thinned (rows decimated), numbers not its whole page's: texts 17320, 20734",
    "dumbbell/ranked bare NaN earlier": "thinned (rows decimated), numbers not its whole page's: texts 17320, 20734",
    "gantt/basic spread current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58514",
    "gantt/basic sorted current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 59193",
    "gantt/basic large last current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58515",
    "gantt/basic missing current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58478",
    "gantt/basic bare NaN current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58513",
    "gantt/milestone spread current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58514",
    "gantt/milestone sorted current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 59193",
    "gantt/milestone large last current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58515",
    "gantt/milestone missing current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58478",
    "gantt/milestone bare NaN current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58513",
    "gantt/progress spread current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58514",
    "gantt/progress sorted current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 59193",
    "gantt/progress large last current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58515",
    "gantt/progress missing current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58478",
    "gantt/progress bare NaN current":
        "thinned (tasks decimated, categories sampled), numbers not its whole page's: texts 58513",
    "histogram/stacked spread earlier": "thinned (groups folded), numbers not its whole page's: texts 10124",
    "histogram/stacked missing earlier": "thinned (groups folded), numbers not its whole page's: texts 9600",
    "histogram/stacked bare NaN earlier": "thinned (groups folded), numbers not its whole page's: texts 10124",
    "hive/basic spread current": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic spread earlier": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic sorted current": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic sorted earlier": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic missing current":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic missing earlier":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic bare NaN current": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/basic bare NaN earlier": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved spread current": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved spread earlier": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved sorted current": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved sorted earlier": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved missing current":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved missing earlier":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved bare NaN current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/curved bare NaN earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/directed spread current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/directed sorted current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/directed large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/directed missing current":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/directed bare NaN current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/gradient spread earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/gradient sorted earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/gradient large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/gradient missing earlier":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/gradient bare NaN earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal spread current": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal spread earlier": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal sorted current": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal sorted earlier": "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal missing current":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal missing earlier":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal bare NaN current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/minimal bare NaN earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 10000.00",
    "hive/weighted spread current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11500.35",
    "hive/weighted spread earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11500.35",
    "hive/weighted sorted current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 15799.44998, 15800.11",
    "hive/weighted sorted earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 15799.44998, 15800.11",
    "hive/weighted large last current":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11500.35, 14999.50",
    "hive/weighted large last earlier":
        "thinned (nodes folded, links folded), numbers not its whole page's: cards 11500.35, 14999.50",
    "hive/weighted missing current":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 12915.75, 12917.0833",
    "hive/weighted missing earlier":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 12915.75, 12917.0833",
    "hive/weighted bare NaN current":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00, 11500.35",
    "hive/weighted bare NaN earlier":
        "thinned (axes folded, nodes folded, links folded), numbers not its whole page's: cards 10000.00, 11500.35",
    "kde/basic spread current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.036",
    "kde/basic spread earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.036",
    "kde/basic sorted current": "thinned (series folded), numbers not its whole page's: texts 108.79, 217.57",
    "kde/basic sorted earlier": "thinned (series folded), numbers not its whole page's: texts 108.79, 217.57",
    "kde/basic large last current": "thinned (series folded), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/basic large last earlier": "thinned (series folded), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/basic missing current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.038",
    "kde/basic missing earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.039",
    "kde/basic bare NaN current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.036",
    "kde/basic bare NaN earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.036",
    "kde/contour spread current":
        "thinned (layers folded, points sampled), numbers not its whole page's: texts 6; stderr counts 17, 6",
    "kde/contour sorted current":
        "thinned (layers folded, points sampled), numbers not its whole page's: texts 6; stderr counts 17, 6",
    "kde/contour large last current":
        "thinned (layers folded, points sampled), numbers not its whole page's: texts 6; stderr counts 17, 6",
    "kde/contour missing current":
        "thinned (layers folded, points sampled), numbers not its whole page's: texts 6; stderr counts 17, 6",
    "kde/contour bare NaN current":
        "thinned (layers folded, points sampled), numbers not its whole page's: texts 6; stderr counts 17, 6",
    "kde/cumulative spread earlier": "thinned (series folded), numbers not its whole page's: texts 5644",
    "kde/cumulative sorted earlier": "thinned (series folded), numbers not its whole page's: texts 5593",
    "kde/cumulative large last earlier": "thinned (series folded), numbers not its whole page's: texts 5644",
    "kde/cumulative missing earlier": "thinned (series folded), numbers not its whole page's: texts 5655",
    "kde/cumulative bare NaN earlier": "thinned (series folded), numbers not its whole page's: texts 5644",
    "kde/histogram spread current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.078",
    "kde/histogram spread earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.078",
    "kde/histogram sorted earlier": "thinned (series folded), numbers not its whole page's: texts 3320",
    "kde/histogram large last earlier": "thinned (series folded), numbers not its whole page's: texts 3313",
    "kde/histogram missing current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.078",
    "kde/histogram missing earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.078",
    "kde/histogram bare NaN current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.078",
    "kde/histogram bare NaN earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.078",
    "kde/levels spread current":
        "thinned (layers folded, points sampled), numbers not its whole page's: stderr counts 12, 5",
    "kde/levels missing current":
        "thinned (layers folded, points sampled), numbers not its whole page's: stderr counts 12, 5",
    "kde/levels bare NaN current":
        "thinned (layers folded, points sampled), numbers not its whole page's: stderr counts 12, 5",
    "kde/normalized spread current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.037",
    "kde/normalized spread earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.037",
    "kde/normalized sorted earlier": "thinned (series folded), numbers not its whole page's: texts 2952",
    "kde/normalized large last current":
        "thinned (series folded), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/normalized large last earlier":
        "thinned (series folded), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/normalized missing current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.038",
    "kde/normalized missing earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.039",
    "kde/normalized bare NaN current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.037",
    "kde/normalized bare NaN earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.037",
    "kde/outline spread current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.039",
    "kde/outline spread earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.041",
    "kde/outline sorted current": "thinned (series folded), numbers not its whole page's: texts 1120.91, 1401.13",
    "kde/outline sorted earlier": "thinned (series folded), numbers not its whole page's: texts 1120.91, 1401.13",
    "kde/outline large last current": "thinned (series folded), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/outline large last earlier": "thinned (series folded), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/outline missing current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.044",
    "kde/outline missing earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.047",
    "kde/outline bare NaN current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.039",
    "kde/outline bare NaN earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.041",
    "kde/rug spread current":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 0.000, 0.036",
    "kde/rug spread earlier":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 0.000, 0.036",
    "kde/rug sorted current":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 108.79, 217.57",
    "kde/rug sorted earlier":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 108.79, 217.57",
    "kde/rug large last current":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/rug large last earlier":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/rug missing current":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 0.000, 0.038",
    "kde/rug missing earlier":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 0.000, 0.038",
    "kde/rug bare NaN current":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 0.000, 0.036",
    "kde/rug bare NaN earlier":
        "thinned (series folded, ticks sampled), numbers not its whole page's: texts 0.000, 0.036",
    "kde/stepped spread current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.036",
    "kde/stepped spread earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.036",
    "kde/stepped sorted current": "thinned (series folded), numbers not its whole page's: texts 108.79, 217.57",
    "kde/stepped sorted earlier": "thinned (series folded), numbers not its whole page's: texts 108.79, 217.57",
    "kde/stepped large last current": "thinned (series folded), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/stepped large last earlier": "thinned (series folded), numbers not its whole page's: texts 1.00e-12, 2.0e-13",
    "kde/stepped missing current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.038",
    "kde/stepped missing earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.038",
    "kde/stepped bare NaN current": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.036",
    "kde/stepped bare NaN earlier": "thinned (series folded), numbers not its whole page's: texts 0.000, 0.036",
    "lollipop/basic spread current": "thinned (lollipops decimated), numbers not its whole page's: texts 38.11, 38.32",
    "lollipop/basic spread earlier": "thinned (lollipops decimated), numbers not its whole page's: texts 38.11, 38.32",
    "lollipop/basic sorted current": "thinned (lollipops decimated), numbers not its whole page's: texts 25.18, 35.99",
    "lollipop/basic sorted earlier": "thinned (lollipops decimated), numbers not its whole page's: texts 25.18, 35.99",
    "lollipop/basic large last current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -0.11, -0.61",
    "lollipop/basic large last earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts -0.11, -0.61",
    "lollipop/basic missing current": "thinned (lollipops decimated), numbers not its whole page's: texts 38.11, 38.32",
    "lollipop/basic missing earlier": "thinned (lollipops decimated), numbers not its whole page's: texts 38.11, 38.32",
    "lollipop/basic bare NaN current":
        "thinned (lollipops decimated), numbers not its whole page's: texts 38.11, 38.32",
    "lollipop/basic bare NaN earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts 38.11, 38.32",
    "lollipop/cleveland spread current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.01, -11.00",
    "lollipop/cleveland spread earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.01, -11.00",
    "lollipop/cleveland large last current":
        "thinned (lollipops decimated), numbers not its whole page's: texts 0.70, 0.85",
    "lollipop/cleveland large last earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts 0.70, 0.85",
    "lollipop/cleveland missing current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.01, -11.00",
    "lollipop/cleveland missing earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.01, -11.00",
    "lollipop/cleveland bare NaN current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.01, -11.00",
    "lollipop/cleveland bare NaN earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.01, -11.00",
    "lollipop/conditional_color spread current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.21, -11.10",
    "lollipop/conditional_color sorted current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -11.69",
    "lollipop/conditional_color large last current":
        "thinned (lollipops decimated), numbers not its whole page's: texts 0.70, 0.85",
    "lollipop/conditional_color missing current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.21, -11.10",
    "lollipop/conditional_color bare NaN current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.21, -11.10",
    "lollipop/custom spread current": "thinned (lollipops decimated), numbers not its whole page's: texts 38.32, 38.55",
    "lollipop/custom sorted current": "thinned (lollipops decimated), numbers not its whole page's: texts 18.01, 19.15",
    "lollipop/custom large last current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -0.51, -0.59",
    "lollipop/custom missing current":
        "thinned (lollipops decimated), numbers not its whole page's: texts 38.32, 38.55",
    "lollipop/custom bare NaN current":
        "thinned (lollipops decimated), numbers not its whole page's: texts 38.32, 38.75",
    "lollipop/diverging spread current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -35.42, 14.43",
    "lollipop/diverging spread earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts -35.42, 14.43",
    "lollipop/diverging sorted current":
        "thinned (lollipops decimated), numbers not its whole page's: texts 0.013, 1.25",
    "lollipop/diverging sorted earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts 0.013, 1.25",
    "lollipop/diverging large last current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.56, -24.95",
    "lollipop/diverging large last earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts -10.56, -24.95",
    "lollipop/diverging missing current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -35.86, 13.99",
    "lollipop/diverging missing earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts -35.86, 13.99",
    "lollipop/diverging bare NaN current":
        "thinned (lollipops decimated), numbers not its whole page's: texts -35.42, 14.80",
    "lollipop/diverging bare NaN earlier":
        "thinned (lollipops decimated), numbers not its whole page's: texts -35.42, 14.80",
    "orbita/basic spread current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/basic spread earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/basic sorted current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/basic sorted earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/basic large last current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/basic large last earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/basic missing current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/basic missing earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/basic bare NaN current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/basic bare NaN earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/bubble spread current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/bubble spread earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/bubble sorted current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/bubble sorted earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/bubble large last current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/bubble large last earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/bubble missing current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/bubble missing earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/bubble bare NaN current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/bubble bare NaN earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/classic spread current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/classic spread earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/classic sorted current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/classic sorted earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/classic large last current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/classic large last earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/classic missing current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/classic missing earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/classic bare NaN current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/classic bare NaN earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/delta spread current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/delta spread earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/delta sorted current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/delta sorted earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/delta large last current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/delta large last earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/delta missing current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/delta missing earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/delta bare NaN current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/delta bare NaN earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/glow spread current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/glow spread earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/glow sorted current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/glow sorted earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/glow large last current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/glow large last earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 1082.00, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/glow missing current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/glow missing earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/glow bare NaN current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/glow bare NaN earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.75, 5.25; card titles 1, 10; texts 12, 13",
    "orbita/minimal spread current":
        "thinned (labels in blocks), numbers not its whole page's: cards 5.50, 6.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal spread earlier":
        "thinned (labels in blocks), numbers not its whole page's: cards 5.50, 6.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal sorted current":
        "thinned (labels in blocks), numbers not its whole page's: cards 5.50, 6.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal sorted earlier":
        "thinned (labels in blocks), numbers not its whole page's: cards 5.50, 6.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal large last current":
        "thinned (labels in blocks), numbers not its whole page's: cards 1021.50, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal large last earlier":
        "thinned (labels in blocks), numbers not its whole page's: cards 1021.50, 1142.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal missing current":
        "thinned (labels in blocks), numbers not its whole page's: cards 5.50, 6.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal missing earlier":
        "thinned (labels in blocks), numbers not its whole page's: cards 5.50, 6.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal bare NaN current":
        "thinned (labels in blocks), numbers not its whole page's: cards 5.50, 6.50; card titles 1, 10; texts 12, 13",
    "orbita/minimal bare NaN earlier":
        "thinned (labels in blocks), numbers not its whole page's: cards 5.50, 6.50; card titles 1, 10; texts 12, 13",
    "orbita/trail spread current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.833333333333333, 5.166666666666667; card titles 1, 10; texts 13, 19",
    "orbita/trail spread earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.833333333333333, 5.166666666666667; card titles 1, 10; texts 13, 19",
    "orbita/trail sorted current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.166666666666667; card titles 1, 10; texts 13, 19",
    "orbita/trail sorted earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.166666666666667; card titles 1, 10; texts 13, 19",
    "orbita/trail large last current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.833333333333333, 5.166666666666667; card titles 1, 10; texts 13, 19",
    "orbita/trail large last earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.833333333333333, 5.166666666666667; card titles 1, 10; texts 13, 19",
    "orbita/trail missing current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/trail missing earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 3.50, 4.50; card titles 1, 10; texts 12, 13",
    "orbita/trail bare NaN current":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.833333333333333, 5.166666666666667; card titles 1, 10; texts 13, 19",
    "orbita/trail bare NaN earlier":
        "thinned (series in blocks, labels in blocks), numbers not its whole page's: cards 4.833333333333333, 5.166666666666667; card titles 1, 10; texts 13, 19",
    "plot_web/radial spread current":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37376",
    "plot_web/radial spread earlier":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37376",
    "plot_web/radial sorted current":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37366",
    "plot_web/radial sorted earlier":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37366",
    "plot_web/radial large last current":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37366",
    "plot_web/radial large last earlier":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37366",
    "plot_web/radial missing current":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37370",
    "plot_web/radial missing earlier":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37370",
    "plot_web/radial bare NaN current":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37376",
    "plot_web/radial bare NaN earlier":
        "thinned (groups folded, points sampled), numbers not its whole page's: cards 37376",
    "ridgeline/basic spread earlier": "thinned (ridges folded), numbers not its whole page's: texts 2415",
    "ridgeline/basic sorted earlier": "thinned (ridges folded), numbers not its whole page's: texts 2415",
    "ridgeline/basic large last earlier": "thinned (ridges folded), numbers not its whole page's: texts 2415",
    "ridgeline/basic missing earlier": "thinned (ridges folded), numbers not its whole page's: texts 2416",
    "ridgeline/basic bare NaN earlier": "thinned (ridges folded), numbers not its whole page's: texts 2415",
    "ridgeline/lines spread earlier": "thinned (ridges folded), numbers not its whole page's: texts 6420",
    "ridgeline/lines sorted earlier": "thinned (ridges folded), numbers not its whole page's: texts 6418",
    "ridgeline/lines large last earlier": "thinned (ridges folded), numbers not its whole page's: texts 6420",
    "ridgeline/lines missing earlier": "thinned (ridges folded), numbers not its whole page's: texts 6423",
    "ridgeline/lines bare NaN earlier": "thinned (ridges folded), numbers not its whole page's: texts 6420",
    "ridgeline/mean spread earlier": "thinned (ridges folded), numbers not its whole page's: texts 2263",
    "ridgeline/mean sorted earlier": "thinned (ridges folded), numbers not its whole page's: texts 2263",
    "ridgeline/mean large last earlier": "thinned (ridges folded), numbers not its whole page's: texts 2263",
    "ridgeline/mean missing earlier": "thinned (ridges folded), numbers not its whole page's: texts 2263",
    "ridgeline/mean bare NaN earlier": "thinned (ridges folded), numbers not its whole page's: texts 2263",
    "ridgeline/quartiles spread earlier": "thinned (ridges folded), numbers not its whole page's: texts 2186",
    "ridgeline/quartiles sorted earlier": "thinned (ridges folded), numbers not its whole page's: texts 2185",
    "ridgeline/quartiles large last earlier": "thinned (ridges folded), numbers not its whole page's: texts 2186",
    "ridgeline/quartiles missing earlier": "thinned (ridges folded), numbers not its whole page's: texts 2186",
    "ridgeline/quartiles bare NaN earlier": "thinned (ridges folded), numbers not its whole page's: texts 2186",
    "ridgeline/rug spread earlier": "thinned (ridges folded, ticks sampled), numbers not its whole page's: texts 2247",
    "ridgeline/rug sorted earlier": "thinned (ridges folded, ticks sampled), numbers not its whole page's: texts 2247",
    "ridgeline/rug large last earlier":
        "thinned (ridges folded, ticks sampled), numbers not its whole page's: texts 2247",
    "ridgeline/rug missing earlier": "thinned (ridges folded, ticks sampled), numbers not its whole page's: texts 2247",
    "ridgeline/rug bare NaN earlier":
        "thinned (ridges folded, ticks sampled), numbers not its whole page's: texts 2247",
    "ridgeline/spaced spread earlier": "thinned (ridges folded), numbers not its whole page's: texts 3497",
    "ridgeline/spaced sorted earlier": "thinned (ridges folded), numbers not its whole page's: texts 3496",
    "ridgeline/spaced large last earlier": "thinned (ridges folded), numbers not its whole page's: texts 3497",
    "ridgeline/spaced missing earlier": "thinned (ridges folded), numbers not its whole page's: texts 3498",
    "ridgeline/spaced bare NaN earlier": "thinned (ridges folded), numbers not its whole page's: texts 3497",
    "slope/basic spread current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/basic spread earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/basic sorted current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/basic sorted earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/basic large last current": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/basic large last earlier": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/basic missing current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/basic missing earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/basic bare NaN current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/basic bare NaN earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/bumps spread current": "thinned (rows decimated), numbers not its whole page's: texts 19, 2376",
    "slope/bumps spread earlier": "thinned (rows decimated), numbers not its whole page's: texts 19, 2376",
    "slope/bumps sorted current": "thinned (rows decimated), numbers not its whole page's: texts 12, 146",
    "slope/bumps sorted earlier": "thinned (rows decimated), numbers not its whole page's: texts 12, 146",
    "slope/bumps large last current": "thinned (rows decimated), numbers not its whole page's: texts 19, 2375",
    "slope/bumps large last earlier": "thinned (rows decimated), numbers not its whole page's: texts 19, 2375",
    "slope/bumps missing current": "thinned (rows decimated), numbers not its whole page's: texts 1611, 18",
    "slope/bumps missing earlier": "thinned (rows decimated), numbers not its whole page's: texts 1611, 18",
    "slope/bumps bare NaN current": "thinned (rows decimated), numbers not its whole page's: texts 100, 19",
    "slope/bumps bare NaN earlier": "thinned (rows decimated), numbers not its whole page's: texts 100, 19",
    "slope/curved spread current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/curved spread earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/curved sorted current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/curved sorted earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/curved large last current": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/curved large last earlier": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/curved missing current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/curved missing earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/curved bare NaN current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/curved bare NaN earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/monochrome spread current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/monochrome spread earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/monochrome sorted current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/monochrome sorted earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/monochrome large last current": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/monochrome large last earlier": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/monochrome missing current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/monochrome missing earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/monochrome bare NaN current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/monochrome bare NaN earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/stepped spread current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/stepped spread earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/stepped sorted current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/stepped sorted earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/stepped large last current": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/stepped large last earlier": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/stepped missing current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/stepped missing earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/stepped bare NaN current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/stepped bare NaN earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/thick spread current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/thick spread earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/thick sorted current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/thick sorted earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1408",
    "slope/thick large last current": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/thick large last earlier": "thinned (rows decimated), numbers not its whole page's: texts 1167, 1892",
    "slope/thick missing current": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/thick missing earlier": "thinned (rows decimated), numbers not its whole page's: texts 1006, 1328",
    "slope/thick bare NaN current": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "slope/thick bare NaN earlier": "thinned (rows decimated), numbers not its whole page's: texts 2, 23",
    "splom/correlation sorted current":
        "thinned (axes sampled, rows sampled), numbers not its whole page's: cards -0.18, -0.92",
    "splom/correlation large last current":
        "thinned (axes sampled, rows sampled), numbers not its whole page's: cards -0.20, 0.21",
    "splom/correlation missing current":
        "thinned (axes sampled, rows sampled), numbers not its whole page's: cards -0.33, -0.72",
    "treemap/basic spread current": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 30.86%",
    "treemap/basic spread earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 30.85%",
    "treemap/basic sorted current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 26.11%; stderr counts 2, 35775",
    "treemap/basic sorted earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 26.09%; stderr counts 35793, 6",
    "treemap/basic large last current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 15.43%; stderr counts 1, 35949",
    "treemap/basic large last earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 15.42%; stderr counts 1, 35967",
    "treemap/basic missing current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 28.71%; stderr counts 36209, 8",
    "treemap/basic missing earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 28.70%",
    "treemap/basic bare NaN current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 30.86%",
    "treemap/basic bare NaN earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 30.85%",
    "treemap/flat spread current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 24.02%; stderr counts 10, 43917",
    "treemap/flat spread earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 24.00%",
    "treemap/flat sorted current": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 18.21%",
    "treemap/flat sorted earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 18.19%",
    "treemap/flat large last current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 12.01%; stderr counts 1, 43917",
    "treemap/flat large last earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 12.00%; stderr counts 1, 43941",
    "treemap/flat missing current": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 21.20%",
    "treemap/flat missing earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 21.19%",
    "treemap/flat bare NaN current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 24.02%; stderr counts 10, 43917",
    "treemap/flat bare NaN earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 24.00%",
    "treemap/gapped spread current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 25.30%",
    "treemap/gapped spread earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 25.28%",
    "treemap/gapped sorted current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 19.52%",
    "treemap/gapped sorted earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 19.50%",
    "treemap/gapped large last current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 12.65%; stderr counts 1, 42425",
    "treemap/gapped large last earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 12.64%; stderr counts 1, 42447",
    "treemap/gapped missing current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 23.19%",
    "treemap/gapped missing earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 23.18%",
    "treemap/gapped bare NaN current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 25.30%",
    "treemap/gapped bare NaN earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 25.28%",
    "treemap/heat spread current": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 31.58%",
    "treemap/heat spread earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 31.57%",
    "treemap/heat sorted current": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 27.04%",
    "treemap/heat sorted earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 27.02%",
    "treemap/heat large last current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 15.79%; stderr counts 1, 35111",
    "treemap/heat large last earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 15.78%; stderr counts 1, 35129",
    "treemap/heat missing current": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 29.59%",
    "treemap/heat missing earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 29.57%",
    "treemap/heat bare NaN current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 31.58%",
    "treemap/heat bare NaN earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 31.57%",
    "treemap/mono spread current": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 33.80%",
    "treemap/mono spread earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 33.79%",
    "treemap/mono sorted current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 29.92%; stderr counts 2, 32391",
    "treemap/mono sorted earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 29.91%; stderr counts 32405, 6",
    "treemap/mono large last current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 16.90%; stderr counts 1, 32533",
    "treemap/mono large last earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 16.89%; stderr counts 1, 32547",
    "treemap/mono missing current": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 32.29%",
    "treemap/mono missing earlier": "thinned (groups folded, tiles folded), numbers not its whole page's: texts 32.27%",
    "treemap/mono bare NaN current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 33.80%",
    "treemap/mono bare NaN earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 33.79%",
    "treemap/nested spread current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 39.63%",
    "treemap/nested spread earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 39.62%",
    "treemap/nested sorted current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 38.83%",
    "treemap/nested sorted earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 38.81%",
    "treemap/nested large last current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 19.81%; stderr counts 1, 25745",
    "treemap/nested large last earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 19.81%; stderr counts 1, 25757",
    "treemap/nested missing current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 39.51%",
    "treemap/nested missing earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 39.50%",
    "treemap/nested bare NaN current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 39.63%",
    "treemap/nested bare NaN earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 39.62%",
    "treemap/outlined spread current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 33.92%",
    "treemap/outlined spread earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 33.91%",
    "treemap/outlined sorted current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 30.08%",
    "treemap/outlined sorted earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 30.06%",
    "treemap/outlined large last current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 16.96%; stderr counts 1, 32393",
    "treemap/outlined large last earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 16.95%; stderr counts 1, 32407",
    "treemap/outlined missing current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 32.43%",
    "treemap/outlined missing earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 32.42%",
    "treemap/outlined bare NaN current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 33.92%; stderr counts 16, 32393",
    "treemap/outlined bare NaN earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 33.91%",
    "treemap/trend spread current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 13.9%, 30.83%",
    "treemap/trend spread earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 13.9%, 30.82%",
    "treemap/trend sorted current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 26.06%, 6.0%; stderr counts 35813, 8",
    "treemap/trend sorted earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 26.04%, 6.0%; stderr counts 35831, 8",
    "treemap/trend large last current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 13.8%, 15.42%; stderr counts 1, 35987",
    "treemap/trend large last earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 13.9%, 15.41%; stderr counts 1, 36005",
    "treemap/trend missing current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 17.9%, 28.69%",
    "treemap/trend missing earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 17.9%, 28.67%",
    "treemap/trend bare NaN current":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 13.9%, 30.83%",
    "treemap/trend bare NaN earlier":
        "thinned (groups folded, tiles folded), numbers not its whole page's: texts 13.9%, 30.82%",
    "venn/exclusive spread current": "thinned (sets sampled), numbers not its whole page's: stderr counts 50643",
    "venn/exclusive sorted current": "thinned (sets sampled), numbers not its whole page's: stderr counts 51347",
    "venn/exclusive large last current": "thinned (sets sampled), numbers not its whole page's: stderr counts 50643",
    "venn/exclusive missing current": "thinned (sets sampled), numbers not its whole page's: stderr counts 50615",
    "venn/exclusive bare NaN current": "thinned (sets sampled), numbers not its whole page's: stderr counts 50643",
    "violin/basic spread earlier": "thinned (violins folded), numbers not its whole page's: texts 6667",
    "violin/basic sorted earlier": "thinned (violins folded), numbers not its whole page's: texts 6675",
    "violin/basic large last earlier": "thinned (violins folded), numbers not its whole page's: texts 6674",
    "violin/basic missing earlier": "thinned (violins folded), numbers not its whole page's: texts 6671",
    "violin/basic bare NaN earlier": "thinned (violins folded), numbers not its whole page's: texts 6667",
    "violin/box spread earlier": "thinned (violins folded), numbers not its whole page's: texts 6667",
    "violin/box sorted earlier": "thinned (violins folded), numbers not its whole page's: texts 6675",
    "violin/box large last earlier": "thinned (violins folded), numbers not its whole page's: texts 6674",
    "violin/box missing earlier": "thinned (violins folded), numbers not its whole page's: texts 6671",
    "violin/box bare NaN earlier": "thinned (violins folded), numbers not its whole page's: texts 6667",
    "violin/half spread earlier": "thinned (violins folded), numbers not its whole page's: texts 6863",
    "violin/half sorted earlier": "thinned (violins folded), numbers not its whole page's: texts 6864",
    "violin/half large last earlier": "thinned (violins folded), numbers not its whole page's: texts 6863",
    "violin/half missing earlier": "thinned (violins folded), numbers not its whole page's: texts 6866",
    "violin/half bare NaN earlier": "thinned (violins folded), numbers not its whole page's: texts 6863",
    "violin/horizontal spread earlier": "thinned (violins folded), numbers not its whole page's: texts 6767",
    "violin/horizontal sorted earlier": "thinned (violins folded), numbers not its whole page's: texts 6767",
    "violin/horizontal large last earlier": "thinned (violins folded), numbers not its whole page's: texts 6767",
    "violin/horizontal missing earlier": "thinned (violins folded), numbers not its whole page's: texts 6770",
    "violin/horizontal bare NaN earlier": "thinned (violins folded), numbers not its whole page's: texts 6767",
    "violin/mean spread earlier": "thinned (violins folded), numbers not its whole page's: texts 7004",
    "violin/mean sorted earlier": "thinned (violins folded), numbers not its whole page's: texts 7004",
    "violin/mean large last earlier": "thinned (violins folded), numbers not its whole page's: texts 7004",
    "violin/mean missing earlier": "thinned (violins folded), numbers not its whole page's: texts 7007",
    "violin/mean bare NaN earlier": "thinned (violins folded), numbers not its whole page's: texts 7004",
    "violin/points spread earlier":
        "thinned (violins folded, points sampled), numbers not its whole page's: texts 6911",
    "violin/points sorted earlier":
        "thinned (violins folded, points sampled), numbers not its whole page's: texts 6755",
    "violin/points large last earlier":
        "thinned (violins folded, points sampled), numbers not its whole page's: texts 6899",
    "violin/points missing earlier":
        "thinned (violins folded, points sampled), numbers not its whole page's: texts 6923",
    "violin/points bare NaN earlier":
        "thinned (violins folded, points sampled), numbers not its whole page's: texts 6911",
    "violin/quartile spread earlier": "thinned (violins folded), numbers not its whole page's: texts 5921",
    "violin/quartile sorted earlier": "thinned (violins folded), numbers not its whole page's: texts 5922",
    "violin/quartile large last earlier": "thinned (violins folded), numbers not its whole page's: texts 5921",
    "violin/quartile missing earlier": "thinned (violins folded), numbers not its whole page's: texts 5924",
    "violin/quartile bare NaN earlier": "thinned (violins folded), numbers not its whole page's: texts 5921",
    "violin/strip spread earlier": "thinned (violins folded, points sampled), numbers not its whole page's: texts 7400",
    "violin/strip sorted earlier": "thinned (violins folded, points sampled), numbers not its whole page's: texts 7384",
    "violin/strip large last earlier":
        "thinned (violins folded, points sampled), numbers not its whole page's: texts 7387",
    "violin/strip missing earlier":
        "thinned (violins folded, points sampled), numbers not its whole page's: texts 7413",
    "violin/strip bare NaN earlier":
        "thinned (violins folded, points sampled), numbers not its whole page's: texts 7400",
    "violin/with_box spread earlier": "thinned (violins folded), numbers not its whole page's: texts 6667",
    "violin/with_box sorted earlier": "thinned (violins folded), numbers not its whole page's: texts 6675",
    "violin/with_box large last earlier": "thinned (violins folded), numbers not its whole page's: texts 6674",
    "violin/with_box missing earlier": "thinned (violins folded), numbers not its whole page's: texts 6671",
    "violin/with_box bare NaN earlier": "thinned (violins folded), numbers not its whole page's: texts 6667",
    "waterfall/arrowed spread current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/arrowed spread earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/arrowed sorted current":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1.09M, -1.40M",
    "waterfall/arrowed sorted earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1.09M, -1.40M",
    "waterfall/arrowed large last current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/arrowed large last earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/arrowed missing current":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1.18M",
    "waterfall/arrowed missing earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1.18M",
    "waterfall/arrowed bare NaN current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/arrowed bare NaN earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/basic spread current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/basic spread earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/basic sorted current":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1.09M, -1.40M",
    "waterfall/basic sorted earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1.09M, -1.40M",
    "waterfall/basic large last current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/basic large last earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/basic missing current":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1.18M",
    "waterfall/basic missing earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1.18M",
    "waterfall/basic bare NaN current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/basic bare NaN earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/delta spread current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/delta spread earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/delta sorted current":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1.09M, -1.40M",
    "waterfall/delta sorted earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1.09M, -1.40M",
    "waterfall/delta large last current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/delta large last earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/delta missing current":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1.18M",
    "waterfall/delta missing earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1.18M",
    "waterfall/delta bare NaN current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/delta bare NaN earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/horizontal spread current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1, 1000",
    "waterfall/horizontal spread earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1, 1000",
    "waterfall/horizontal sorted current":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts 1, 1000",
    "waterfall/horizontal sorted earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts 1, 1000",
    "waterfall/horizontal large last current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1, 1000",
    "waterfall/horizontal large last earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1, 1000",
    "waterfall/horizontal missing current":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1",
    "waterfall/horizontal missing earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1",
    "waterfall/horizontal bare NaN current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1, 1000",
    "waterfall/horizontal bare NaN earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1, 1000",
    "waterfall/lollipop spread current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 5, 555.00",
    "waterfall/lollipop spread earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 5, 555.00",
    "waterfall/lollipop sorted current":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1, -1.04M",
    "waterfall/lollipop sorted earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1, -1.04M",
    "waterfall/lollipop large last current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 5, 555.00",
    "waterfall/lollipop large last earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 5, 555.00",
    "waterfall/lollipop missing current":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts 3, 4",
    "waterfall/lollipop missing earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts 3, 4",
    "waterfall/lollipop bare NaN current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 5, 555.00",
    "waterfall/lollipop bare NaN earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 5, 555.00",
    "waterfall/stepped spread current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000",
    "waterfall/stepped spread earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000",
    "waterfall/stepped sorted current":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000",
    "waterfall/stepped sorted earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000",
    "waterfall/stepped large last current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000",
    "waterfall/stepped large last earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000",
    "waterfall/stepped missing current":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000",
    "waterfall/stepped missing earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000",
    "waterfall/stepped bare NaN current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000",
    "waterfall/stepped bare NaN earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000",
    "waterfall/trend spread current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/trend spread earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/trend sorted current":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1.09M, -1.40M",
    "waterfall/trend sorted earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -144.00, -192.00; card titles 1, 1000; texts -1.09M, -1.40M",
    "waterfall/trend large last current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/trend large last earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/trend missing current":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1.18M",
    "waterfall/trend missing earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -125.00, -173.00; card titles 1, 1000; texts -125.00, 1.18M",
    "waterfall/trend bare NaN current":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "waterfall/trend bare NaN earlier":
        "thinned (steps in steps), numbers not its whole page's: cards -173.00, -308.00; card titles 1, 1000; texts 1.70M, 132",
    "wordcloud/network spread current":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 59413, 59501",
    "wordcloud/network spread earlier":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 59426, 59514",
    "wordcloud/network sorted current":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 59525, 59581",
    "wordcloud/network sorted earlier":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 59537, 59593",
    "wordcloud/network large last current":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 57879, 58465",
    "wordcloud/network large last earlier":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 57892, 58478",
    "wordcloud/network missing current":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 61066, 61154",
    "wordcloud/network missing earlier":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 61092, 61180",
    "wordcloud/network bare NaN current":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 59413, 59501",
    "wordcloud/network bare NaN earlier":
        "thinned (words sampled, links sampled), numbers not its whole page's: stderr counts 59426, 59514",
}


def keys():
    out = []
    for d, datum in enumerate(growth_kit.DATA):
        rows = far_growth_kit.strided_rows(BUILDS, STRIDE, SEED, SKIP, shift=d * STRIDE // len(growth_kit.DATA))
        out += [(f, v, datum, n, build) for f, v, build in rows for n in SIZES]
    return out


def key_name(key):
    f, v, d, n, build = key
    return f"{f}/{v} {d} {n} {build}"


def known_name(key):
    f, v, d, _, build = key
    return f"{f}/{v} {d} {build}"


KEYS = keys()


@pytest.fixture(scope="module")
def found():
    answers = cut_numbers_kit.measure_many([(f, v, n, d, BUILDS[b]) for f, v, d, n, b in KEYS])
    return dict(zip(map(key_name, KEYS), answers))


def test_named_rows_are_catalog_rows():
    names = {b: {f"{f}/{v}" for f, v in far_growth_kit.rows(where)} for b, where in BUILDS.items()}
    assert set(SKIP) <= set().union(*names.values())
    for k in KNOWN:
        row, rest = k.split(" ", 1)
        datum, build = rest.rsplit(" ", 1)
        assert build in BUILDS and row in names[build] and datum in growth_kit.DATA, k


def _param(key):
    name = key_name(key)
    if known_name(key) in KNOWN:
        return pytest.param(name, marks=pytest.mark.xfail(reason=KNOWN[known_name(key)], strict=True))
    return name


@pytest.mark.parametrize("key", [_param(k) for k in KEYS])
def test_a_cut_page_writes_only_the_whole_data_numbers(found, key):
    out = found[key]
    assert "error" not in out, out["error"]
    if "whole" in out:
        pytest.skip(out["whole"])
    assert out["verdict"] is None, (out["verdict"], out["err"])
    assert not out.get("faults"), (out["faults"], out["err"])


def page(cards=(), texts=()):
    """A page of one svg: a mark a card (title, [(key, value)]) in its hover
    records, and its texts."""
    import json
    marks = "".join(f'<rect data-idx="{i}"/>' for i in range(len(cards)))
    words = "".join(f"<text>{t}</text>" for t in texts)
    data = json.dumps([{"title": t, "kv": [list(p) for p in kv]} for t, kv in cards])
    return f"<svg>{marks}{words}</svg><script>var data={data};</script>"


BIG = ("Big", [("Value", "100000.00"), ("Pct", "50.00%")])
SMALL = ("n1", [("Value", "1.00"), ("Pct", "0.00%")])
DOOR = "korvanth: treemap draws its first 41686 of 100000 items (58314 left out: the page would pass its size budget)"
# (what, cut page, its stderr, whole page, its stderr, the faults read)
READINGS = [
    ("the whole page itself", page([BIG, SMALL], ["0", "50K"]), "", page([BIG, SMALL], ["0", "50K"]), "", {}),
    ("a share of the kept part", page([("Big", [("Value", "100000.00"), ("Pct", "70.58%")]), SMALL]), DOOR,
     page([BIG, SMALL]), "", {"card": ["70.58%"]}),
    # the whole page writes 1.00 for another item: this card's is 2.00
    ("a value written elsewhere, not on its card", page([("n2", [("Value", "1.00")])]), "",
     page([("n2", [("Value", "2.00")]), ("n3", [("Value", "1.00")])]), "", {"card": ["1.00"]}),
    ("the folded items' own card", page([BIG, ("Other (58,314 items)", [("Pct", "29.42%")])]), DOOR, page([BIG]), "",
     {}),
    # a bar of the series folded into "Other", in one column of many
    ("a folded series' card in its column", page([BIG, ("Other (18 items) \u2014 North", [("Pct", "4%")])]), DOOR,
     page([BIG]), "", {}),
    ("the cut's own note", page([BIG]).replace("</svg>", '<text class="zk-note" x="8">41,686 of 100,000 tiles '
                                                          "drawn; the rest folded into 'Other'</text></svg>"),
     "korvanth: treemap draws 41686 of 100000 tiles (58314 folded into 'Other': the page would pass its size "
     "budget)", page([BIG]), "", {}),
    ("a text like the note's, no note", page([BIG], ["41,686 of 100,000 tiles"]), DOOR, page([BIG]), "",
     {"text": ["100000", "41686"]}),
    ("ticks of the kept part", page([BIG], ["0", "20K", "40K"]), "", page([BIG], ["0", "50K", "100K"]), "",
     {"text": ["20K", "40K"]}),
    ("the digits of a name", page([("Tokyo 12", [("Value", "3.00")])], ["Tokyo 12", "Tokyo 1\u2026"]), "",
     page([("Tokyo 12", [("Value", "3.00")])]), "", {}),
    ("a count of the kept part on stderr", page([BIG]),
     DOOR + "\nkorvanth: treemap: missing values 'a 1' (NaN) and 14287 more left out: a tile's area is its value",
     page([BIG]), "korvanth: treemap: missing values 'a 1' (NaN) and 35000 more left out: a tile's area is its value",
     {"line": ["14287"]}),
    ("grouped digits and a minus sign", page([("n1", [("Value", "1,234.50"), ("Low", "\u22122")])]), "",
     page([("n1", [("Value", "1234.50"), ("Low", "-2")])]), "", {}),
]


@pytest.mark.parametrize("cut,cut_err,whole,whole_err,found", [r[1:] for r in READINGS], ids=[r[0] for r in READINGS])
def test_the_reading_finds_the_numbers_only_the_kept_part_writes(cut, cut_err, whole, whole_err, found):
    names = cut_numbers_kit.Names({"labels": ["Big", "Tokyo 12", "n1", "n2", "n3", "a 1"]})
    assert cut_numbers_kit.faults(cut_numbers_kit.reader_numbers(cut, cut_err, names),
                                  cut_numbers_kit.reader_numbers(whole, whole_err, names)) == found
