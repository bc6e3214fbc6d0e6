#!/usr/bin/env python3
"""Fails when folders of the tree include each other, so that the folders stay layers.

A folder is the directory of a source file (.h, .hpp, .cpp, .c, .inl); an include's folder is the
directory of the included path: `#include "a/b/C.h"` names folder a/b from the tree's root, a path
without a directory or starting with ./ or ../ is taken from the including file's own directory.
Includes in angle brackets (system and library headers) do not count.

The folders are checked twice, and both must hold no cycle (two folders including each other,
directly or through others):

  folders  every directory on its own: a subfolder counts apart from its parent
           (ui/widgets is not ui, rover/race/physics is not rover/race);
  layers   each top folder with everything under it (rover/ is rover/race, rover/construction
           and the rest), except the folders named in SPLIT, whose subfolders are layers of
           their own: core/toolkit sits under data/ and core/flow over it. tests/, bench/ and
           tools/ hold trees of their own, split by the same rule below them
           (tests/rover/race is in layer tests/rover).

  tools/include_layers.py [--root DIR]    exit 1 and list the cycles, each include once
"""
import argparse
import os
import re
import sys

SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.c', '.inl')
SKIPPED_TOP = {'content', 'docs', 'cmake', 'scripts'}
SPLIT = {'core'}
TREES = {'tests', 'bench', 'tools'}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(folder):
    parts = folder.split('/')
    if parts[0] in TREES and len(parts) > 1:
        return parts[0] + '/' + layer_of('/'.join(parts[1:]))
    if parts[0] in SPLIT and len(parts) > 1:
        return '/'.join(parts[:2])
    return parts[0]


def included_folder(root, folder, path):
    """The folder of an include, as a path from the root (None when it leaves the tree)."""
    relative = path.startswith(('./', '../')) or '/' not in path or \
        (not os.path.exists(os.path.join(root, path)) and os.path.exists(os.path.join(root, folder, path)))
    full = os.path.normpath(os.path.join(folder, path) if relative else path)
    if full.startswith('..'):
        return None
    return os.path.dirname(full).replace(os.sep, '/')


def includes(root):
    """(including file, its folder, included path, included folder) for every quoted include."""
    for top in sorted(os.listdir(root)):
        if top.startswith(('.', 'build')) or top in SKIPPED_TOP or not os.path.isdir(os.path.join(root, top)):
            continue
        for base, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
            folder = os.path.relpath(base, root).replace(os.sep, '/')
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                with open(os.path.join(base, name), encoding='utf-8', errors='replace') as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m:
                            target = included_folder(root, folder, m.group(1))
                            if target is not None:
                                yield folder + '/' + name, folder, m.group(1), target


def cycles(edges):
    """The strongly connected sets of more than one node (Tarjan), each sorted, in sorted order."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(found)


def check(root):
    """The report lines of every cycle among the folders and among the layers; empty when none."""
    found = list(includes(root))
    report = []
    for view, key in (('folders', lambda f: f), ('layers', layer_of)):
        examples = {}
        for source, folder, path, target in found:
            a, b = key(folder), key(target)
            if a != b:
                examples.setdefault((a, b), (source, path))
        for group in cycles(examples):
            members = set(group)
            report.append(f'{view} that include each other: {", ".join(group)}')
            for (a, b), (source, path) in sorted(examples.items()):
                if a in members and b in members:
                    report.append(f'  {a} -> {b}: {source} includes "{path}"')
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    report = check(args.root)
    for line in report:
        print(line)
    return 1 if report else 0


if __name__ == '__main__':
    sys.exit(main())
