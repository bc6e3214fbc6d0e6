#!/usr/bin/env python3
"""The include-layer check over small trees: which cycles it reports, and the tree it lets pass."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'include_layers.py')

# (what the tree shows, its files and their quoted includes, the cycles reported)
CASES = [
    ('two folders include each other',
     {'a/X.h': ['b/Y.h'], 'b/Y.h': ['a/X.h']},
     ['folders that include each other: a, b', 'layers that include each other: a, b']),
    ('a cycle through three folders, one reached by a path from the including file',
     {'a/X.h': ['b/Y.h'], 'b/Y.cpp': ['../c/Z.h'], 'c/Z.h': ['a/X.h']},
     ['folders that include each other: a, b, c', 'layers that include each other: a, b, c']),
    ('a subfolder counts apart from its parent among the folders, and with it as one layer',
     {'ui/V.h': ['ui/widgets/W.h'], 'ui/widgets/W.h': ['ui/V.h']},
     ['folders that include each other: ui, ui/widgets']),
    ('subfolders of two top folders that include each other make the two layers include each other',
     {'rover/race/R.h': ['race/track/T.h'], 'race/track/T.cpp': ['rover/construction/C.h'], 'rover/construction/C.h': []},
     ['layers that include each other: race, rover']),
    ('the test tree makes layers of its own subfolders',
     {'tests/rover/race/F.h': ['tests/race/track/G.h'], 'tests/race/track/G.h': ['tests/rover/construction/H.h'],
      'tests/rover/construction/H.h': []},
     ['layers that include each other: tests/race, tests/rover']),
    ('layers: core/flow over data over core/toolkit, own-folder, bare and system includes do not count',
     {'core/flow/F.cpp': ['data/D.h', 'F.h', '<vector>'], 'core/flow/F.h': [], 'data/D.h': ['core/toolkit/T.h'],
      'core/toolkit/T.h': ['./U.h'], 'core/toolkit/U.h': [], 'content/A.h': ['core/flow/F.h'], 'core/toolkit/V.h': ['content/A.h']},
     []),
]


def make_tree(root, files):
    for path, included in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), 'w') as f:
            for name in included:
                f.write(f'#include {name}\n' if name.startswith('<') else f'#include "{name}"\n')


class IncludeLayersTest(unittest.TestCase):
    def test_cases(self):
        for what, files, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                make_tree(root, files)
                run = subprocess.run([sys.executable, TOOL, '--root', root], capture_output=True, text=True)
                headers = [line for line in run.stdout.splitlines() if not line.startswith(' ')]
                self.assertEqual(headers, expected, run.stdout + run.stderr)
                self.assertEqual(run.returncode, 1 if expected else 0, run.stderr)

    def test_each_include_of_a_cycle_is_named_with_its_file(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {'a/X.h': ['b/Y.h'], 'b/Y.h': ['a/X.h']})
            out = subprocess.run([sys.executable, TOOL, '--root', root], capture_output=True, text=True).stdout
            self.assertIn('  a -> b: a/X.h includes "b/Y.h"', out)
            self.assertIn('  b -> a: b/Y.h includes "a/X.h"', out)


if __name__ == '__main__':
    unittest.main()
