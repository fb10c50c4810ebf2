#!/usr/bin/env bash
# scripts/check-includes.sh on a small tree shaped like src/: the tree as it stands passes, and each
# planted include below fails with exactly its one line.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-includes.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The clean tree: every kind of include each folder may have.
clean=$scratch/clean
put() { mkdir -p "$(dirname "$clean/$1")" && printf '%s\n' "${@:2}" >"$clean/$1"; }
put src/app/window/mainwindow.h '#pragma once' '#include "ui_mainwindow.h"' '#include "app/sites/sitecommands.h"' \
    '#include "app/tree/treecommands.h"' '#include "app/secret/resultbox.h"' '#include "app/widgets/messageboxes.h"' \
    '#include "derive/derivation.h"' '#include "version.h"' '#include <QMainWindow>'
put src/app/window/mainwindow.ui '<ui/>'
put src/app/sites/sitecommands.cpp '#include "app/sites/sitecommands.h"' '#include "app/tree/treecommands.h"' \
    '#include "app/secret/secretclipboard.h"' '#include "app/widgets/messageboxes.h"' '#include "strings/treemodel.h"'
put src/app/tree/treecommands.cpp '#include "treecommands.h"' '#include "app/widgets/messageboxes.h"' \
    '#include "settings/settingsfile.h"'
put src/app/secret/secretclipboard.cpp '#include "app/widgets/symbolicons.h"' '#include "secure/wipe.h"'
put src/app/widgets/charactersetsettings.cpp '#include "ui_charactersetsettings.h"' \
    '#include "charset/charactersets.h"' '#include "io/utf8.h"'
put src/app/widgets/charactersetsettings.ui '<ui/>'
put src/derive/derivation.cpp '#include <cryptopp/sha.h>' '#include <sodium.h>' '#include "strings/treeitem.h"'
put src/cli/commands.cpp '#include "cli/output.h"' '#include "derive/derivation.h"' '#include "version.h"'
put tests/tst_window.cpp '#include "app/window/mainwindow.h"' '#include "tst_window.moc"'

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! out=$("$check" "$clean" 2>&1); then
    fail "the clean tree: $out"
fi

# file | the include planted at its end | the message
while IFS='|' read -r file include message; do
    [[ -n $file ]] || continue
    tree=$scratch/planted
    rm -rf "$tree" && cp -r "$clean" "$tree"
    mkdir -p "$(dirname "$tree/$file")"
    echo "$include" >>"$tree/$file"
    line=$(wc -l <"$tree/$file")
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//' <<<"$include")
    expected="$file:$line: includes $header: $message"
    if out=$("$check" "$tree" 2>&1); then
        fail "$file with $include passed"
    elif [[ $out != "$expected" ]]; then
        fail "$file with $include"$'\n'"  expected: $expected"$'\n'"  printed:  $out"
    fi
done <<'EOF'
src/app/sites/sitecommands.cpp|#include "app/window/filesession.h"|src/app/sites/ may include app/{sites,tree,secret,widgets}/ and the core, not app/window/
src/app/sites/sitecommands.cpp|#include "ui_mainwindow.h"|only the folder of mainwindow.ui includes its form
src/app/widgets/charactersetsettings.cpp|#include "ui_mainwindow.h"|only the folder of mainwindow.ui includes its form
src/app/window/mainwindow.h|#include "ui_charactersetsettings.h"|only the folder of charactersetsettings.ui includes its form
src/app/widgets/charactersetsettings.cpp|#include "app/tree/treecommands.h"|src/app/widgets/ may include app/{widgets}/ and the core, not app/tree/
src/app/tree/treecommands.cpp|#include "app/secret/secretclipboard.h"|src/app/tree/ may include app/{tree,widgets}/ and the core, not app/secret/
src/app/secret/secretclipboard.cpp|#include "app/sites/sitecommands.h"|src/app/secret/ may include app/{secret,widgets}/ and the core, not app/sites/
src/app/tree/treecommands.cpp|#include "app/window/mainwindow.h"|src/app/tree/ may include app/{tree,widgets}/ and the core, not app/window/
src/app/sites/sitecommands.cpp|#include "cli/output.h"|src/app/ includes only app/ and the core
src/app/tree/treecommands.cpp|#include "../window/mainwindow.h"|name a header by its path from src/, not a relative one
src/app/stats/counter.cpp|#include "app/widgets/messageboxes.h"|src/app/stats/ has no include rules in scripts/check-includes.sh
src/strings/treemodel.cpp|#include "app/widgets/messageboxes.h"|a core folder includes only the core
src/io/savefile.cpp|#include "cli/output.h"|a core folder includes only the core
src/cli/commands.cpp|#include "app/widgets/messageboxes.h"|src/cli/ includes only its own folder and the core
src/strings/treemodel.cpp|#include <cryptopp/sha.h>|only the .cpp files of src/derive/ include Crypto++ and libsodium
src/app/secret/secretclipboard.cpp|  #  include <crypto++/misc.h>|only the .cpp files of src/derive/ include Crypto++ and libsodium
src/secure/wipe.cpp|#include <sodium/utils.h>|only the .cpp files of src/derive/ include Crypto++ and libsodium
tests/tst_window.cpp|#include <sodium.h>|only the .cpp files of src/derive/ include Crypto++ and libsodium
src/derive/derivation.h|#include <cryptopp/secblock.h>|only the .cpp files of src/derive/ include Crypto++ and libsodium
EOF

if ((failures > 0)); then
    echo "$failures failed"
    exit 1
fi
echo "the clean tree passes; every planted include fails with its line"
