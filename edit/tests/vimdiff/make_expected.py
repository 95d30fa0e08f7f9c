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

visual_expected.txt holds random visual-mode cases (v, V and Ctrl+V with
operators, counts, empty lines, the end of the text, undo) made from a fixed
seed, each with the text vim leaves: before TAB keys TAB vim's text after.
Texts here are lines joined by line ends; vim holds the same lines without a
final line end ('noeol'), so that the empty line after a final line end is a
line of vim too. vim runs them in batches, one process for many cases.
Where this editor leaves another text, the case is in visual_differences.txt
with this editor's text and the rule it follows (written by hand from the
vi tables test's report of the cases that differ).

Run it after changing cases.txt, differences.txt or the visual generator and
review the diff: the vi tables test reads all three outputs.

    python3 make_expected.py            (needs vim on the PATH)
"""
import os
import random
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


# The random visual-mode cases: the seed and the number of cases.
VISUAL_SEED = 105
VISUAL_CASES = 3200
VISUAL_BATCH = 400

LINES = ['', 'ab', 'abc def', 'x', '\tab cd', '  ind ent', 'Hello World', 'a.b c_d', 'xy  z', 'ABC def GHI']


def random_text(rng):
    n = rng.choice([1, 1, 2, 3, 3, 4, 5])
    lines = [rng.choice(LINES) for _ in range(n)]
    if rng.random() < 0.35:
        lines.append('')  # a final line end
    if rng.random() < 0.06:
        lines = ['']
    line = rng.randrange(len(lines))
    if rng.random() < 0.25:
        line = len(lines) - 1
    t = lines[line]
    col = rng.randrange(len(t)) if t else 0
    lines = lines[:line] + [t[:col] + '|' + t[col:]] + lines[line + 1:]
    return '\\n'.join(x.replace('\t', '\\t') for x in lines)


def count(rng, p=0.25, top=3):
    return str(rng.randint(2, top)) if rng.random() < p else ''


def counted(rng, motion, p):
    # No count before 0 (it would be a digit of the count) nor $ (here it
    # stays on its line, vim goes count - 1 lines down).
    return ('' if motion in ('0', '$') else count(rng, p)) + motion


MOTIONS = ['h', 'j', 'k', 'l', 'w', 'b', 'e', '$', '0', 'G', 'j', 'l']
AFTER = ['', '', 'k', 'j', 'x', 'ix<Esc>', 'u', 'uu', 'l', 'dd', 'p', 'P', 'jx']


def random_keys(rng, before):
    # G goes to the last line that holds text here, and vim's last line may be
    # the empty one after a final line end (a row in differences.txt).
    motions = [m for m in MOTIONS if m != 'G'] if before.endswith('\\n') or before.endswith('\\n|') else MOTIONS
    keys = ''
    # Something to put, and a caret moved before the selection.
    put = rng.random() < 0.3
    if put:
        keys += rng.choice(['yy', 'yl', 'yw', 'y$', 'dd', 'x'])
    if rng.random() < 0.3:
        keys += counted(rng, rng.choice(motions), 0.25)
    entry = rng.choice(['v', 'v', 'V', 'V', '<C-V>'])
    # No count before V: vim's count of V sizes the selection after the last
    # visual operation, of any earlier case (here it counts lines).
    keys += entry
    # A box selection starts with the first motion in box mode, and o there
    # opens a line as outside visual mode (a box is no visual mode here).
    for _ in range(rng.choice([1, 1, 2, 3] if entry == '<C-V>' else [0, 0, 1, 1, 2, 3])):
        keys += counted(rng, rng.choice(motions + ([] if entry == '<C-V>' else ['o'])), 0.2)
    if entry == '<C-V>':
        op = rng.choice(['d', 'y', 'x', 'rZ', 'd', 'y'])
    else:
        # The keys that act on a selection here (u, U, D and X keep their
        # meaning outside visual mode: undo, redo, delete to the line end and
        # back).
        op = rng.choice(['d', 'c', 'y', '>', '<', '~', 'rZ', 'J', 'p', 'P', 'x', 'd', 'y', 'Y'])
    if op in ('p', 'P') and not put:
        # A put with nothing yanked in the case: vim would put what an
        # earlier case left.
        op = 'd'
    if op in ('>', '<'):
        op = count(rng, 0.2) + op
    keys += op
    if op == 'c':
        keys += rng.choice(['X<Esc>', '<Esc>', 'XY<Esc>'])
    after = rng.choice(AFTER)
    if 'p' in after.lower() and not put and op[-1] not in 'dcyxY':
        after = 'x'
    keys += after
    if rng.random() < 0.15:
        keys += 'u'
    return keys


def visual_cases():
    rng = random.Random(VISUAL_SEED)
    seen, cases = set(), []
    while len(cases) < VISUAL_CASES:
        before = random_text(rng)
        c = (before, random_keys(rng, before))
        if c not in seen:
            seen.add(c)
            cases.append(c)
    return cases


def vim_string(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"').replace('\t', '\\t') + '"'


def run_visual_batch(cases):
    """vim's text after each case, one vim for the whole batch."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, 'out.txt')
        script = os.path.join(d, 's.vim')
        body = ['set nocompatible nofixeol noeol noautoindent noexpandtab shiftwidth=8 tabstop=8',
                'set wrapscan noignorecase nosmartcase nojoinspaces',
                # P over a selection keeps the replaced text as p does (vim's
                # own P leaves the register as it was).
                'xnoremap P p',
                'let g:out = []',
                'function! Case(lines, line, col, keys)',
                '  enew!',
                '  set noeol nofixeol',
                "  for r in ['\"', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-']",
                '    call setreg(r, [])',
                '  endfor',
                '  let ul = &undolevels',
                '  set undolevels=-1',
                '  call setline(1, a:lines)',
                '  let &undolevels = ul',
                '  call cursor(a:line, a:col)',
                # Fed as typed keys: every command is an undo step of its own
                # (from :normal in a function vim would make them one).
                '  silent! call feedkeys(a:keys, "tx")',
                '  exe "normal! \<Esc>"',
                "  call add(g:out, join(getline(1, '$'), '\\n'))",
                'endfunction']
        for before, keys in cases:
            text = before.replace('\\n', '\n').replace('\\t', '\t')
            i = text.index('|')
            plain = text[:i] + text[i + 1:]
            line = text[:i].count('\n') + 1
            col = len(text[:i].rsplit('\n', 1)[-1].encode()) + 1
            lines = plain.split('\n')
            k = keys.replace('\\', '\\\\').replace('"', '\\"')
            for name in ('Esc', 'CR', 'BS', 'Tab', 'C-V'):
                k = k.replace('<%s>' % name, '\\<%s>' % name)
            body.append('call Case([%s], %d, %d, "%s")' % (', '.join(vim_string(x) for x in lines), line, col, k))
        body += ['call writefile(g:out, %s)' % vim_string(out), 'qa!', '']
        with open(script, 'w') as f:
            f.write('\n'.join(body))
        subprocess.run(['vim', '-es', '-u', 'NONE', '-i', 'NONE', '-N', '-S', script],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=600, check=False)
        with open(out, 'rb') as f:
            results = f.read().decode().split('\n')
    if results and results[-1] == '' and len(results) == len(cases) + 1:
        results.pop()
    assert len(results) == len(cases), (len(results), len(cases))
    return [r.replace('\t', '\\t') for r in results]


def write_visual_expected():
    cases = visual_cases()
    rows = []
    for at in range(0, len(cases), VISUAL_BATCH):
        batch = cases[at:at + VISUAL_BATCH]
        for (before, keys), after in zip(batch, run_visual_batch(batch)):
            rows.append('\t'.join([before, keys, after]))
    with open(os.path.join(HERE, 'visual_expected.txt'), 'w', encoding='utf-8') as f:
        f.write('# Made by make_expected.py (seed %d) with vim; do not edit.\n' % VISUAL_SEED)
        f.write('\n'.join(rows) + '\n')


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
    write_visual_expected()
    return 0


if __name__ == '__main__':
    sys.exit(main())
