#!/usr/bin/env python3
"""Makes expected.txt and differences_expected.txt by running the cases in vim.

Each line of cases.txt is: text before (with '|' at the caret and '\\n' for
line ends) TAB keys (<Esc>, <CR> as in the vi tables), optionally TAB extras
('#' lines and empty lines are skipped). expected.txt repeats each case with
the text after as vim leaves it as third column (the extras follow as a
fourth column).

Each line of differences.txt is: before TAB keys TAB the text after as this
editor leaves it TAB why, optionally TAB extras. differences_expected.txt
repeats each row with the text after as vim leaves it inserted after ours.

Extras are space-separated: "map:LHS=RHS" (a ':map' of vim and of the
editor; the right side in <> notation), "hist:LINE" (the editor's position
history holds that line of the document; vim ignores it).

Run it after changing cases.txt or differences.txt and review the diff: the
vi tables test reads both outputs.

    python3 make_expected.py            (needs vim on the PATH)
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def vim_keys(k):
    out = k.replace('\\', '\\\\').replace('"', '\\"')
    for name in ('Esc', 'CR', 'BS', 'Tab'):
        out = out.replace('<%s>' % name, '\\<%s>' % name)
    return out


def map_commands(extras):
    out = []
    for token in extras.split():
        if token.startswith('map:'):
            lhs, rhs = token[4:].split('=', 1)
            out.append('map %s %s' % (lhs, rhs))
    return out


def run(before, keys, extras):
    i = before.index('|')
    text = before[:i] + before[i + 1:]
    line = before[:i].count('\n') + 1
    col = len(before[:i].rsplit('\n', 1)[-1].encode()) + 1
    with tempfile.TemporaryDirectory() as d:
        src, out, pos = (os.path.join(d, n) for n in ('in.txt', 'out.txt', 'pos'))
        with open(src, 'wb') as f:
            f.write(text.encode())
        script = os.path.join(d, 's.vim')
        with open(script, 'w') as f:
            f.write('\n'.join(
                ['set nocompatible nofixeol noautoindent wrapscan noignorecase nosmartcase'] + map_commands(extras) + [
                    'call cursor(%d, %d)' % (line, col),
                    'exe "normal %s"' % vim_keys(keys),
                    "call writefile([line('.'), col('.')], '%s')" % pos,
                    'w! %s' % out, 'qa!', '']))
        subprocess.run(['vim', '-es', '-u', 'NONE', '-i', 'NONE', '-N', '-S', script, src],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=20, check=False)
        with open(out, 'rb') as f:
            t = f.read().decode()
        with open(pos) as f:
            l, c = (int(x) for x in f.read().split())
    lines = t.split('\n')
    b = lines[l - 1].encode()
    lines[l - 1] = b[:c - 1].decode() + '|' + b[c - 1:].decode()
    return '\n'.join(lines)


def rows_of(name):
    with open(os.path.join(HERE, name), encoding='utf-8') as f:
        for raw in f:
            raw = raw.rstrip('\n')
            if raw and not raw.startswith('#'):
                yield raw.split('\t')


def after_in_vim(before, keys, extras):
    text = before.replace('\\n', '\n').replace('\\t', '\t')
    return run(text, keys, extras).replace('\n', '\\n').replace('\t', '\\t')


def main():
    rows = []
    for cols in rows_of('cases.txt'):
        before, keys = cols[0], cols[1]
        extras = cols[2] if len(cols) > 2 else ''
        row = [before, keys, after_in_vim(before, keys, extras)] + ([extras] if extras else [])
        rows.append('\t'.join(row))
    with open(os.path.join(HERE, 'expected.txt'), 'w', encoding='utf-8') as f:
        f.write('# Made by make_expected.py from cases.txt with vim; do not edit.\n')
        f.write('\n'.join(rows) + '\n')
    rows = []
    for cols in rows_of('differences.txt'):
        before, keys, ours, why = cols[:4]
        extras = cols[4] if len(cols) > 4 else ''
        row = [before, keys, ours, after_in_vim(before, keys, extras), why] + ([extras] if extras else [])
        rows.append('\t'.join(row))
    with open(os.path.join(HERE, 'differences_expected.txt'), 'w', encoding='utf-8') as f:
        f.write('# Made by make_expected.py from differences.txt with vim; do not edit.\n')
        f.write('\n'.join(rows) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
