#!/bin/sh
# Runs each command line of cases.txt in vim on a UTF-8 file in an empty
# folder and records the files the folder holds afterwards, as
# "case<TAB>file<TAB>bytes" lines (bytes with \n for line ends) into
# expected.txt. Rerun on purpose and review the diff.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/expected.txt"
: > "$out"
while IFS= read -r cmd; do
    [ -z "$cmd" ] && continue
    dir=$(mktemp -d)
    printf '一行目\nline2\nline3\nline4\n' > "$dir/doc.txt"
    printf 'old\n' > "$dir/existing.txt"
    (cd "$dir" && vim -es -u NONE -i NONE -c "$cmd" -c 'qa!' doc.txt < /dev/null > /dev/null 2>&1) || true
    for f in doc.txt existing.txt out.txt; do
        if [ -f "$dir/$f" ]; then
            bytes=$(awk 'BEGIN{ORS="\\n"} {print}' "$dir/$f")
        else
            bytes='<missing>'
        fi
        printf '%s\t%s\t%s\n' "$cmd" "$f" "$bytes" >> "$out"
    done
    rm -rf "$dir"
done < "$here/cases.txt"
