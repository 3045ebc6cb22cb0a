#!/usr/bin/env bash
# The folders of src/ lean on each other one way only: a folder includes only folders of a lower
# level, as the picture here says, and the README's layout table gives every folder that level.
set -u
root=${1:?usage: folder_arrows.sh SOURCE_ROOT}
cd "$root" || exit 2

# Bottom first. Folders of one level are neighbours: neither includes the other.
declare -A level=(
    [platform]=0
    [engine]=1
    [library]=2 [pitch]=2
    [persistence]=3
    [session]=4
    [ui]=5
    [editor]=6
    [plugin]=7 [standalone]=7
)

failures=()

for dir in src/*/; do
    folder=$(basename "$dir")
    if [ -z "${level[$folder]+set}" ]; then
        failures+=("src/$folder/ has no level in the picture")
        continue
    fi

    row=$(grep -E "^\| \`src/$folder/\` \|" README.md)
    stated=$(echo "$row" | awk -F'|' '{gsub (/ /, "", $3); print $3}')
    [ "$stated" = "${level[$folder]}" ] \
        || failures+=("README.md: the layout row of src/$folder/ says level '$stated', the picture ${level[$folder]}")
done

# Every quoted include of another folder of src/ must point to a lower level.
while IFS=: read -r file number text; do
    from=$(echo "$file" | cut -d/ -f2)
    to=$(echo "$text" | sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/')
    [ "$from" = "$to" ] && continue
    [ -d "src/$to" ] && [ -n "${level[$from]+set}" ] && [ -n "${level[$to]+set}" ] || continue
    [ "${level[$to]}" -lt "${level[$from]}" ] \
        || failures+=("$file:$number: $from (level ${level[$from]}) includes $to (level ${level[$to]}): $text")
done < <(find src -name '*.h' -o -name '*.cpp' | sort | xargs grep -EHn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/')

if [ ${#failures[@]} -gt 0 ]; then
    printf '%s\n' "${failures[@]}" | sort
    exit 1
fi
echo "every include between the folders of src/ points down"
