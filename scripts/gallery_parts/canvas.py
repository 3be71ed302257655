"""Canvas dashboard pages: a bar chart placed on a canvas with shapes, pins
and an annotation, and the same canvas in its developer page."""
import korvanth


def _dashboard(chart):
    cv = korvanth.Canvas(1000, 600)
    cv.gradient("zk-bg", "#111827", "#1e1b4b", 0, 0, 1, 1)
    cv.rect(0, 0, 1000, 600, fill="url(#zk-bg)", stroke="none", layer="bg")
    ref = cv.place(chart, 20, 60, 560, 380, name="sales", group="sales")
    cv.text("Quarterly dashboard", 20, 40, size=28, weight="bold")
    cv.attach_bar(ref, [3, 1, 4, 2], 800, 500)
    cv.annotate_at(ref, "bar:2:top", "best quarter", bg="#0f172a", color="#f8fafc")
    for start, end, colour in ((0, 120, "#6366f1"), (120, 250, "#22c55e"), (250, 360, "#f59e0b")):
        cv.wedge(800, 200, 50, 110, start, end, fill=colour, name=f"share{start}")
    cv.voronoi([[640, 520], [700, 560], [760, 500], [900, 540]], 600, 470, 380, 110,
               fills=["#1f2937", "#374151", "#4b5563", "#111827"])
    cv.line(20, 470, 580, 470, hover_group="sales", color="#6366f1")
    cv.circle(300, 470, 6, fill="#6366f1", hover_group="sales")
    cv.curve([[40, 560], [120, 510], [200, 560], [280, 510]], color="#38bdf8", width=2, name="trend")
    cv.arrow(600, 300, 690, 230, color="#94a3b8", head_size=3)
    return cv


def demos():
    payload = {"labels": ["Q1", "Q2", "Q3", "Q4"], "values": [3, 1, 4, 2], "title": "Sales"}
    return [
        ("build_bar", "canvas_dashboard", payload, lambda chart: _dashboard(chart).build()),
        ("build_bar", "canvas_dashboard_dev", payload, lambda chart: _dashboard(chart).dev()),
    ]
