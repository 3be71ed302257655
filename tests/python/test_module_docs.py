"""Documentation records of the module-level functions, as `_docs_json` serves them."""
import json

import pytest

import korvanth

CATEGORIES = {
    "performance": "adaptive_degrade_level hw reset_perf_state set_adaptive_retry",
    "config": "bind_colors clear_color_bindings config reset_config reset_global_background set_auto_display "
              "set_global_background",
    "telemetry": "get_metrics telemetry_consent telemetry_path",
    "theme": "reset_theme theme themes",
    "utility": "chart_variants demo demos doc docs models models_for_category models_for_domain params "
               "required_params true_required_params",
}
CONFIG_PARAMS = ("font font_size title_size border_radius opacity responsive animation animation_duration crosshair "
                 "zoom tooltip locale thousands_sep margin export_button palette background gridlines text_auto "
                 "text_position text_angle text_font_size text_font_color uniform_text_min_size uniform_text_mode "
                 "bar_corner_radius despine watermark_text watermark_opacity shadow_blur shadow_color").split()


def records():
    return {r["name"]: r for r in json.loads(korvanth._docs_json())}


def test_every_record_with_its_category():
    recs = records()
    for cat, names in CATEGORIES.items():
        for n in names.split():
            assert recs[n]["category"] == cat, n
            assert recs[n]["aliases"] == [], n


EXACT = [
    '{"name":"themes","category":"theme","file":"theme/theme.md","en":"Returns a list of all available theme names.",'
    '"fr":"Retourne la liste de tous les noms de thèmes disponibles.","params":[],"aliases":[]}',
    '{"name":"theme","category":"theme","file":"theme/theme.md","en":"Applies a named color theme to all subsequent '
    'chart renders.","fr":"Applique un thème de couleurs nommé à tous les rendus de graphiques suivants.","params":'
    '[{"name":"name","ty":"str","en":"Theme name (e.g. \'dark\', \'light\', \'ocean\'). Use zk.themes() to list all.",'
    '"fr":"Nom du thème (ex: \'dark\', \'light\', \'ocean\'). Utilisez zk.themes() pour lister tous les thèmes."}],'
    '"aliases":[]}',
    '{"name":"clear_color_bindings","category":"config","file":"config/global.md","en":"Removes all label→color '
    'bindings registered via bind_colors().","fr":"Supprime toutes les correspondances label→couleur enregistrées '
    'via bind_colors().","params":[],"aliases":[]}',
    '{"name":"demo","category":"utility","file":"api/reference.md","en":"Returns a Python code snippet demonstrating '
    'how to create the specified chart type, or None if unknown.","fr":"Retourne un extrait de code Python illustrant '
    'comment créer le type de graphique spécifié, ou None si inconnu.","params":[{"name":"chart","ty":"str","en":'
    '"Chart family name (e.g. \'bar\', \'line\', \'scatter\').","fr":"Nom de la famille de graphique (ex: \'bar\', '
    '\'line\', \'scatter\')."},{"name":"variant","ty":"str | None","en":"Variant name. Defaults to \'basic\' if None.",'
    '"fr":"Nom de la variante. Par défaut \'basic\' si None."}],"aliases":[]}',
]


@pytest.mark.parametrize("text", EXACT)
def test_record_written_exactly(text):
    assert text in korvanth._docs_json()


def test_config_parameters_in_order():
    cfg = records()["config"]
    assert [p["name"] for p in cfg["params"]] == CONFIG_PARAMS
    assert cfg["params"][19] == {"name": "text_position", "ty": "str", "en": "'auto' / 'inside' / 'outside'. "
                                 "Default: 'auto'.", "fr": "'auto' / 'inside' / 'outside'. Défaut : 'auto'."}
    assert cfg["file"] == "config/config.md"


def test_upper_case_names_sort_first():
    names = [r["name"] for r in json.loads(korvanth._docs_json())]
    assert names.index("adaptive_degrade_level") < names.index("bind_colors")
    upper = [i for i, n in enumerate(names) if n[:1].isupper()]
    lower = [i for i, n in enumerate(names) if n[:1].islower()]
    assert not upper or not lower or max(upper) < min(lower)
