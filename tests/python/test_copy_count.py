"""The copy counter the page-copy benches run under sees every way a block
is moved: plain and checked (fortified) copies, and a block realloc moves."""
import os
import shutil
import subprocess

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Each move is 64 KiB, past the counter's 4 KiB floor; the sizes come from
# the command line so that the compiler cannot turn a copy into stores.
PROGRAM = r"""
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
struct Box { char room[1 << 17]; int after; };
int main(int argc, char** argv) {
  const size_t n = (size_t)atoi(argv[2]);
  struct Box* box = malloc(sizeof *box);
  char* src = calloc(1, n);
  void (*reset)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "copy_count_reset");
  unsigned long long (*calls)(void) = (unsigned long long (*)(void))dlsym(RTLD_DEFAULT, "copy_count_calls");
  unsigned long long (*bytes)(void) = (unsigned long long (*)(void))dlsym(RTLD_DEFAULT, "copy_count_bytes");
  char* grown = malloc(n);
  memset(grown, 1, n);
  char* pin = malloc(64);  /* keeps the block from growing in place */
  reset();
  if (argv[1][0] == 'c') memcpy(box->room, src, n);
  if (argv[1][0] == 'm') memmove(box->room, src, n);
  char* moved = grown;
  if (argv[1][0] == 'r') moved = realloc(grown, 16 * n);
  printf("%llu %llu %d\n", calls(), bytes(), moved != grown);
  return box->after + pin[0] + moved[0] - 1 > 1000;
}
"""


@pytest.fixture(scope="module")
def built(tmp_path_factory):
    if not shutil.which("gcc"):
        pytest.skip("no C compiler")
    d = tmp_path_factory.mktemp("copy_count")
    lib, prog, src = d / "copy_count.so", d / "moves", d / "moves.c"
    src.write_text(PROGRAM)
    subprocess.run(["gcc", "-O2", "-shared", "-fPIC", "-o", str(lib),
                    os.path.join(ROOT, "tools", "copy_count", "copy_count.c"), "-ldl"], check=True)
    # Fortified: a copy into a member of known size becomes __memcpy_chk.
    subprocess.run(["gcc", "-O2", "-D_FORTIFY_SOURCE=2", "-o", str(prog), str(src), "-ldl"], check=True)
    return lib, prog


@pytest.mark.parametrize("move", ["copy", "memmove", "realloc"])
def test_every_move_of_a_block_is_counted(built, move):
    lib, prog = built
    n = 64 * 1024
    out = subprocess.run([str(prog), move, str(n)], env=dict(os.environ, LD_PRELOAD=str(lib)),
                         capture_output=True, text=True, check=True).stdout.split()
    calls, moved, relocated = int(out[0]), int(out[1]), out[2] == "1"
    if move == "realloc" and not relocated:
        pytest.skip("the allocator grew the block in place")
    assert calls == 1
    # A realloc move counts the block as the allocator held it: a few bytes past what was asked.
    assert n <= moved <= n + 64
