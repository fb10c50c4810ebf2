#!/usr/bin/env bash
# Checks what each C++ file may include, so that the walls between the folders stay where they are.
# The window code is layered, each folder including its own and those below it:
#   src/app/window/   everything in app/         src/app/sites/           tree/, secret/, widgets/
#   src/app/tree/     widgets/                   src/app/secret/          widgets/
#   src/app/widgets/  nothing else in app/       src/cli/                 nothing but its own
# and every folder the core (charset, derive, strings, settings, io, secure, import, version.h). A form's
# ui_NAME.h is included only beside NAME.ui; no core folder includes app/ or cli/; only the .cpp
# files of src/derive/ include Crypto++ or libsodium. Prints one line per broken rule, and exits 1
# if there is any.
# Usage: scripts/check-includes.sh [ROOT]   (a source tree; the repository's by default)
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
# A tree without the window code is the wrong tree, not a clean one.
[[ -d src/app ]] || { echo "check-includes.sh: $root has no src/app" >&2; exit 2; }

core=" charset derive strings settings io secure import "
declare -A may_include=(
    [window]=" window tree sites secret widgets "
    [tree]=" tree widgets "
    [sites]=" sites tree secret widgets "
    [secret]=" secret widgets "
    [widgets]=" widgets "
)

broken=0
complain() {
    echo "$1:$2: includes $3: $4"
    broken=1
}

include_line='^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r found; do
    [[ $found =~ $include_line ]] || continue
    file=${BASH_REMATCH[1]} line=${BASH_REMATCH[2]} quote=${BASH_REMATCH[3]} header=${BASH_REMATCH[4]}

    # Where the including file stands: an app/ folder, the core, the CLI, or outside src/.
    area=other folder=
    if [[ $file =~ ^src/app/([^/]+)/ ]]; then
        area=app folder=${BASH_REMATCH[1]}
    elif [[ $file == src/app/* ]]; then
        area=app folder=.
    elif [[ $file =~ ^src/([^/]+)/ ]]; then
        folder=${BASH_REMATCH[1]}
        if [[ $core == *" $folder "* ]]; then area=core; elif [[ $folder == cli ]]; then area=cli; fi
    fi

    if [[ $header =~ ^(cryptopp|crypto\+\+)/ || $header =~ ^sodium(\.h$|/) ]]; then
        [[ $file == src/derive/*.cpp ]] \
            || complain "$file" "$line" "<$header>" "only the .cpp files of src/derive/ include Crypto++ and libsodium"
        continue
    fi
    [[ $quote == '"' && $area != other ]] || continue

    top=${header%%/*}
    if [[ $header == *..* ]]; then
        complain "$file" "$line" "\"$header\"" "name a header by its path from src/, not a relative one"
    elif [[ $header =~ ^ui_(.+)\.h$ ]]; then
        form=${BASH_REMATCH[1]}.ui
        [[ -e $(dirname "$file")/$form ]] \
            || complain "$file" "$line" "\"$header\"" "only the folder of $form includes its form"
    elif [[ $header != */* || $header == version.h || $core == *" $top "* ]]; then
        : # its own folder's files by their bare names, the generated version, the core
    elif [[ $area == core ]]; then
        complain "$file" "$line" "\"$header\"" "a core folder includes only the core"
    elif [[ $area == cli ]]; then
        [[ $top == cli ]] || complain "$file" "$line" "\"$header\"" "src/cli/ includes only its own folder and the core"
    elif [[ $top != app ]]; then
        complain "$file" "$line" "\"$header\"" "src/app/ includes only app/ and the core"
    elif [[ ! -v may_include[$folder] ]]; then
        complain "$file" "$line" "\"$header\"" "src/app/$folder/ has no include rules in scripts/check-includes.sh"
    else
        target=${header#app/}
        target=${target%%/*}
        allowed=${may_include[$folder]# }
        allowed=${allowed% }
        [[ " $allowed " == *" $target "* ]] \
            || complain "$file" "$line" "\"$header\"" "src/app/$folder/ may include app/{${allowed// /,}}/ and the core, not app/$target/"
    fi
done < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -type f -print0 2>/dev/null | sort -z \
             | xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]')

exit $broken
