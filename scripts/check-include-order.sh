#!/usr/bin/env bash
# Fails when a top folder includes a header of a folder that comes after it in the dependency order
# base -> logs -> analysis -> shell -> app (their ui/ folders included). Prints each backward include.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
order=(base logs analysis shell app)
rank() { local i; for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }
bad=0
for from in "${order[@]}"; do
    [ -d "$from" ] || continue
    r_from=$(rank "$from")
    while IFS= read -r line; do
        file=${line%%:*}
        to=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
        r_to=$(rank "$to")
        if [ "$r_to" -gt "$r_from" ]; then
            echo "backward include: $line"
            bad=1
        fi
    done < <(grep -rnE '^\s*#\s*include "[^/"]+/' "$from" --include='*.h' --include='*.cpp' || true)
done
[ "$bad" -eq 0 ] && echo "include order: base -> logs -> analysis -> shell -> app holds"
exit "$bad"
