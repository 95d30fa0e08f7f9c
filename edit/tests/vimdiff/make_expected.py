#!/usr/bin/env python3
"""Makes expected.txt from cases.txt by running every case in vim.

Each line of cases.txt is: text before (with '|' at the caret and '\\n' for
line ends) TAB keys (<Esc>, <CR> as in the vi tables; '#' lines and empty
lines are skipped). expected.txt repeats each case with a third column: the
text after as vim leaves it. Run it after changing cases.txt and review the
diff: the vi tables test reads expected.txt.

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


def run(before, keys):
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
            f.write('\n'.join([
                'set nocompatible nofixeol noautoindent wrapscan noignorecase nosmartcase',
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


def main():
    rows = []
    with open(os.path.join(HERE, 'cases.txt'), encoding='utf-8') as f:
        for raw in f:
            raw = raw.rstrip('\n')
            if not raw or raw.startswith('#'):
                continue
            before, keys = raw.split('\t')
            after = run(before.replace('\\n', '\n'), keys)
            rows.append('%s\t%s\t%s' % (before, keys, after.replace('\n', '\\n')))
    with open(os.path.join(HERE, 'expected.txt'), 'w', encoding='utf-8') as f:
        f.write('# Made by make_expected.py from cases.txt with vim; do not edit.\n')
        f.write('\n'.join(rows) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
