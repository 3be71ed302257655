"""The source floors of src/README.md: a file includes its own floor or a
lower one, and inside services only plot stands on its siblings."""
import pathlib
import re

SRC = pathlib.Path(__file__).resolve().parents[2] / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# floor of a path under src/, higher numbers above
def floor(rel):
    top = rel.split("/")[0]
    if top == "platform":
        return 0
    if rel.startswith("services/registry/"):
        return 1
    if top == "services":
        return 2
    if top == "viewer":
        return 3
    if top in ("bindings", "lib"):
        return 4
    return 5  # webapp


# what each service may include of its siblings
SERVICE_MAY_USE = {"plot": {"data", "ml", "canvas", "common"}, "data": {"common"}, "ml": {"common"},
                   "canvas": {"common"}, "docs": {"common"}, "common": set()}


def includes():
    for path in SRC.rglob("*"):
        if path.suffix not in (".cpp", ".hpp", ".inc", ".h"):
            continue
        rel = path.relative_to(SRC).as_posix()
        for inc in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if (SRC / inc).exists():
                yield rel, inc


def test_no_file_includes_a_higher_floor_or_a_sibling_service():
    wrong = []
    for rel, inc in includes():
        # Python glue beside a service reaches the binding floor by design.
        glue = re.search(r"_py\.(cpp|hpp)$", rel) is not None
        if floor(inc) > floor(rel) and not (glue and floor(inc) == 4):
            wrong.append(f"{rel} -> {inc}")
        a, b = rel.split("/"), inc.split("/")
        if a[0] == b[0] == "services" and len(a) > 2 and len(b) > 2 and a[1] != b[1] \
                and "registry" not in (a[1], b[1]) and b[1] not in SERVICE_MAY_USE.get(a[1], set()):
            wrong.append(f"{rel} -> {inc}")
    assert wrong == []
