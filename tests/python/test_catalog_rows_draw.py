"""Every example of the catalog, as its text stands (without the argument the
demo adds), draws the chart of its own row in each build: marks on the page
and no line that the variant drawn is another one or that nothing was drawn."""
import pytest

from earlier_kit import FILES, run_json

# Each build runs in an interpreter of its own ("" is the current one's folder).
BUILDS = pytest.mark.parametrize("which", ("",) + FILES, ids=("current",) + FILES)

UNDRAWN = """
import json, catalog_kit
bad = []
for family, variants in json.loads(catalog_kit.korvanth._params_json()).items():
    for variant, text in variants.items():
        ok, err = catalog_kit.row_draws(family, dict(catalog_kit.payload_of(text), title="Row"))
        if not ok:
            bad.append([family, variant, err.strip()[:300]])
print(json.dumps(bad))
"""

# The bar grouped example without its variant word draws the basic bar's
# nothing: the kit refuses the row before a sweep draws it, and neither of
# its drawing checks passes it.
WITHOUT_VARIANT = """
import json, catalog_kit
text = json.loads(catalog_kit.korvanth._params_json("bar", "grouped"))
payload = {k: v for k, v in catalog_kit.payload_of(text).items() if k != "variant"}
try:
    catalog_kit.payload_with_variant("bar", "grouped", payload)
    refused = False
except AssertionError:
    refused = True
shown = dict(payload, title="Row")
print(json.dumps([refused, catalog_kit.row_draws("bar", shown)[0], catalog_kit.draws("bar", shown)]))
"""


@BUILDS
def test_every_catalog_example_draws_its_row(which):
    assert run_json(UNDRAWN, which) == []


@BUILDS
def test_a_row_whose_example_lacks_its_variant_fails_the_kit(which):
    assert run_json(WITHOUT_VARIANT, which) == [True, False, False]
