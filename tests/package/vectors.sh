# Rows of the shared derivation vectors (tests/data/derivation.tsv) as morlix-cli arguments, for the
# package tests. Sourced. vector_load TSV ID... fills, keyed by ID: vector_public, vector_master,
# vector_expected, and vector_hash and vector_charset (the values of --hash and --charset).
declare -A vector_public=() vector_master=() vector_expected=() vector_hash=() vector_charset=()

vector_load() {
    local tsv=$1 id line hash mode groups custom public master expected charset
    shift
    for id; do
        # Fields apart by a unit separator, which read does not merge as it merges tabs.
        line=$(awk -F'\t' -v OFS='\037' -v id="$id" '$1 == id { $1 = $1; print }' "$tsv")
        [[ -n $line ]] || { echo "no vector $id in $tsv" >&2; return 1; }
        IFS=$'\037' read -r _ hash mode groups custom public master expected <<<"$line"
        case $mode in
        grouped) charset=grouped:$groups ;;
        custom) charset=custom:$custom ;;
        *) charset=$mode custom= ;;
        esac
        # Only rows whose texts hold no escapes: their fields are then the very texts.
        [[ $public$master$expected$custom != *\\* ]] || { echo "vector $id holds escapes" >&2; return 1; }
        vector_public[$id]=$public vector_master[$id]=$master vector_expected[$id]=$expected
        vector_hash[$id]=$hash vector_charset[$id]=$charset
    done
}
