#!/usr/bin/env python3
"""Makes expected.txt from cases.txt by running every ex command line in vim.

Each line of cases.txt is: text before (with '|' at the caret and '\\n' for
line ends) TAB the command line without its ':' ('#' lines and empty lines
are skipped). expected.txt repeats each case with a third column: the text
as vim leaves it. Run it after changing cases.txt and review the diff: the
ex differential test reads expected.txt.

    python3 make_expected.py            (needs vim on the PATH)
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(before, command):
    i = before.index('|')
    text = before[:i] + before[i + 1:]
    line = before[:i].count('\n') + 1
    col = len(before[:i].rsplit('\n', 1)[-1].encode()) + 1
    with tempfile.TemporaryDirectory() as d:
        src, out = (os.path.join(d, n) for n in ('in.txt', 'out.txt'))
        with open(src, 'wb') as f:
            f.write(text.encode())
        script = os.path.join(d, 's.vim')
        with open(script, 'w') as f:
            f.write('\n'.join([
                'set nocompatible nofixeol noautoindent noexpandtab shiftwidth=8 tabstop=8',
                'set wrapscan noignorecase nosmartcase nojoinspaces',
                'call cursor(%d, %d)' % (line, col),
                'silent! ' + command,
                'w! %s' % out, 'qa!', '']))
        subprocess.run(['vim', '-es', '-u', 'NONE', '-i', 'NONE', '-N', '-S', script, src],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=20, check=False)
        with open(out, 'rb') as f:
            return f.read().decode()


def main():
    rows = []
    with open(os.path.join(HERE, 'cases.txt'), encoding='utf-8') as f:
        for raw in f:
            raw = raw.rstrip('\n')
            if not raw or raw.startswith('#'):
                continue
            before, command = raw.split('\t')
            after = run(before.replace('\\n', '\n').replace('\\t', '\t'), command)
            rows.append('%s\t%s\t%s' % (before, command, after.replace('\t', '\\t').replace('\n', '\\n')))
    with open(os.path.join(HERE, 'expected.txt'), 'w', encoding='utf-8') as f:
        f.write('# Made by make_expected.py from cases.txt with vim; do not edit.\n')
        f.write('\n'.join(rows) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
