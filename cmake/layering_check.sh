#!/usr/bin/env bash
# layering_check.sh ROOT: fails when a file of the core (ROOT/core/src, ROOT/core/include) or the
# header of the generated cases (ROOT/recomp/runtime) includes an edition header that is not one
# of the records (ROOT/edition/records/edition/). What the core calls in the edition it declares
# itself, in core/edition_calls.h.
set -euo pipefail
root=$1
[ -d "$root/core/src" ] && [ -d "$root/core/include" ] || { echo "no core under $root"; exit 2; }
dirs=("$root/core/src" "$root/core/include")
[ -d "$root/recomp/runtime" ] && dirs+=("$root/recomp/runtime")
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]edition/[^">]*[">]'
status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  header=$(sed -n 's|.*[<"]\(edition/[^">]*\)[">].*|\1|p' <<<"${rest#*:}")
  if [ ! -f "$root/edition/records/$header" ]; then
    echo "${file#"$root"/}:$line: includes $header, which is no record header (edition/records/)"
    status=1
  fi
done < <(grep -rnE "$pattern" "${dirs[@]}" || true)
exit $status
