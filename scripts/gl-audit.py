#!/usr/bin/env python3
"""Checks that the player asks nothing of OpenGL beyond a given version (2.1 by default: what Mesa's V3D
driver offers on a Raspberry Pi 4 or 5 as desktop OpenGL).

    scripts/gl-audit.py [--version 2.1] [--registry /usr/share/khronos-api/gl.xml]
                        [--sources player] [--player build/bin/linux/kelvora] [--report]

Two views of the same question, both against Khronos' own registry of OpenGL (package khronos-api), where
each command and enumerant belongs to the version that brought it (the compatibility profile: nothing is
removed):
- the sources: every gl* command and GL_* enumerant named in the player's code (comments and strings left
  out); GLU's (its matrix helpers and quadrics issue OpenGL 1.1 calls) and GLEW's own names are set apart;
- the built player: every gl* function it imports from libGL, and every GLEW entry point it reaches
  (GLEW's __glewXxx pointers), as the compiler emitted them.
A name that belongs to a newer version, or only to an extension, fails the check (exit 1) with its version.
--report prints every name with the version that brought it. Exit 77 when the registry is not installed.
"""
import argparse
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


def registry_versions(path):
    """Name -> (major, minor) of the first desktop OpenGL version that requires it."""
    root = ET.parse(path).getroot()
    versions = {}
    for feature in root.findall('feature'):
        if feature.get('api') != 'gl':
            continue
        number = tuple(int(x) for x in feature.get('number').split('.'))
        for require in feature.findall('require'):
            for item in list(require):
                name = item.get('name')
                if name and (name not in versions or number < versions[name]):
                    versions[name] = number
    return versions


def strip_comments_and_strings(text):
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'', re.S)
    return pattern.sub(' ', text)


def source_names(folder):
    names = {}
    for top, _, files in os.walk(folder):
        for f in sorted(files):
            if not f.endswith(('.cpp', '.h')):
                continue
            path = os.path.join(top, f)
            with open(path, encoding='utf-8', errors='replace') as handle:
                text = strip_comments_and_strings(handle.read())
            for name in re.findall(r'\b(gl[A-Z]\w*|GL_[A-Z0-9_]+|glu[A-Z]\w*|GLU_[A-Z0-9_]+|glew\w*|GLEW_\w+)\b',
                                   text):
                names.setdefault(name, os.path.relpath(path, folder))
    return names


def binary_names(player):
    out = subprocess.run(['nm', '-D', '--undefined-only', player], capture_output=True, text=True, check=True)
    names = set()
    for line in out.stdout.splitlines():
        symbol = line.split()[-1].split('@')[0]
        if re.match(r'^gl[A-Z]', symbol):
            names.add(symbol)
        elif symbol.startswith('__glew') and not symbol.startswith('__GLEW'):
            # GLEW's pointer __glewFogCoordf is the entry point glFogCoordf.
            names.add('gl' + symbol[len('__glew'):])
    return names


def version_text(v):
    return '%d.%d' % v


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--version', default='2.1')
    parser.add_argument('--registry', default='/usr/share/khronos-api/gl.xml')
    parser.add_argument('--sources')
    parser.add_argument('--player')
    parser.add_argument('--report', action='store_true')
    args = parser.parse_args()
    if not os.path.isfile(args.registry):
        print('gl-audit: skipped: no OpenGL registry at %s (Debian package khronos-api)' % args.registry)
        return 77
    ceiling = tuple(int(x) for x in args.version.split('.'))
    versions = registry_versions(args.registry)
    faults = []
    newest = (1, 0)
    checked = 0

    def judge(name, where):
        nonlocal newest, checked
        if name.startswith(('glu', 'GLU_', 'glew', 'GLEW_')):
            return
        checked += 1
        v = versions.get(name)
        if v is None:
            faults.append('%s (%s): not in any OpenGL version (an extension?)' % (name, where))
        elif v > ceiling:
            faults.append('%s (%s): OpenGL %s, above %s' % (name, where, version_text(v), args.version))
        else:
            newest = max(newest, v)
        if args.report:
            print('  %-36s %-8s %s' % (name, version_text(v) if v else '-', where))

    if args.sources:
        for name, where in sorted(source_names(args.sources).items()):
            judge(name, where)
    if args.player:
        if not os.path.isfile(args.player):
            print('gl-audit: no player at %s' % args.player, file=sys.stderr)
            return 1
        for name in sorted(binary_names(args.player)):
            judge(name, os.path.basename(args.player))
    if faults:
        print('gl-audit: %d names beyond OpenGL %s:' % (len(faults), args.version), file=sys.stderr)
        for f in faults:
            print('  ' + f, file=sys.stderr)
        return 1
    print('gl-audit: %d names checked, none beyond OpenGL %s; the newest is from OpenGL %s'
          % (checked, args.version, version_text(newest)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
