import os
import resource
import subprocess
import sys
import tempfile

import pytest

# The library keeps its stores (model registry, canvas layouts, aliases) under
# the user's home: the tests get a home of their own, so a run never writes
# into the real one. Caches of other tools stay where they are.
_real_home = os.path.expanduser("~")
os.environ.setdefault("XDG_CACHE_HOME", os.path.join(_real_home, ".cache"))
os.environ.setdefault("MPLCONFIGDIR", os.path.join(_real_home, ".config", "matplotlib"))
os.environ["HOME"] = os.environ["USERPROFILE"] = tempfile.mkdtemp(prefix="korv-test-home-")

# The shared checks in pagekit report their failures like test code does.
pytest.register_assert_rewrite("pagekit")


@pytest.fixture
def run_python(tmp_path):
    """Runs code in a fresh interpreter with the built module importable."""

    def run(code, env=None):
        import korvanth
        full_env = dict(os.environ)
        full_env["PYTHONPATH"] = os.path.dirname(os.path.abspath(korvanth.__file__))
        if env is not None:
            for k, v in env.items():
                if v is None:
                    full_env.pop(k, None)
                else:
                    full_env[k] = v
        return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                              env=full_env, cwd=tmp_path, timeout=120)

    return run


@pytest.fixture
def open_files():
    """open_files(n) raises the soft limit of open descriptors to n for the
    test (skipping it when the hard limit is lower)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)

    def need(n):
        if hard != resource.RLIM_INFINITY and hard < n:
            pytest.skip(f"descriptor limit {hard} below {n}")
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(n, soft), hard))

    yield need
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
