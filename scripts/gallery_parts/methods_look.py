"""Chart pages with the look, layout and tool methods chained."""
import json

TIPS = json.dumps([{"title": t} for t in ["North", "South", "East", "West", "Centre"]])
BARS = {"labels": ["North", "South", "East", "West", "Centre"], "values": [12, 7, 15, 9, 11],
        "title": "Sales by region", "hover_json": TIPS}
SERIES = {"labels": ["Q1", "Q2", "Q3", "Q4"], "title": "Two products", "values": [3, 2, 5, 4, 4, 6, 6, 5],
          "series_names": ["Alpha", "Beta"]}
DATED = {"labels": ["2024-01-15", "2024-03-15", "2024-05-15", "2024-07-15", "2024-09-15", "2024-11-15"],
         "values": [4, 6, 5, 8, 7, 9], "title": "Monthly signups"}


def demos():
    return [
        ("build_bar", "methods_look_nudged", BARS,
         lambda c: c.title_offset(-300, 4).y_labels_rotation(0).legend_offset(0, 10).glow("#22c55e")),
        ("build_grouped_bar", "methods_look_palette", SERIES,
         lambda c: c.palette([0x0ea5e9, 0xf97316]).subtitle("Recoloured series").png_button()),
        ("build_grouped_bar", "methods_look_color_hex", SERIES, lambda c: c.color_hex("#64748b").caption("One colour")),
        ("build_bar", "methods_look_frames", BARS,
         lambda c: c.frames([[12, 7, 15, 9, 11], [8, 12, 10, 14, 6], [15, 9, 7, 11, 13]], 900,
                            ["2022", "2023", "2024"])),
        ("build_bar", "methods_look_secondary", BARS,
         lambda c: c.secondary_y([0.4, 0.7, 0.2, 0.9, 0.5], label="Margin").bar_scale([1, 1.3])),
        ("build_bar", "methods_look_ranges", DATED, lambda c: c.range_buttons().range_slider()),
        ("build_scatter_chart", "methods_look_lasso",
         {"x": [1, 2, 3, 4, 5, 6], "y": [3, 5, 2, 6, 4, 1], "title": "Shift-drag to select"},
         lambda c: c.lasso().tilt_y(0)),
        ("build_bar", "methods_look_dev", BARS, lambda c: c.shadow().dev()),
    ]
