#!/bin/sh
# Runs the export and import check on a module that must fail it, and requires
# the failure and each expected reason in its output.
# usage: exports_refused.sh OBJDUMP MODULE REASON...
dir="$(dirname "$0")"
objdump="$1"
module="$2"
shift 2
if out="$(sh "$dir/exports.sh" "$objdump" "$module")"; then
  echo "$out"
  echo "FAIL: the check accepted $module"
  exit 1
fi
echo "$out"
for reason in "$@"; do
  echo "$out" | grep -qF -- "$reason" || { echo "FAIL: no reason '$reason'"; exit 1; }
done
