"""Runs pytest on the test file of a part of the module that needs other
packages; exits 77, which CTest shows as skipped, when one is missing.

    python3 tests/run_part.py tests/test_dask.py dask.array distributed
"""

import importlib
import sys

import pytest


def main():
    test_file, *modules = sys.argv[1:]
    for module in modules:
        try:
            importlib.import_module(module)
        except ImportError as e:
            print(f"skipped: {test_file} needs {module} ({e})")
            return 77
    return pytest.main(["-q", "-p", "no:cacheprovider", test_file])


# Worker processes started by spawning import this file again, as a module.
if __name__ == "__main__":
    sys.exit(main())
