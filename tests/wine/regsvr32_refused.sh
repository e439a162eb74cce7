#!/bin/sh
# Registers a module that has no plain DllRegisterServer export and requires
# regsvr32.sh to fail the way Wine's regsvr32 reports a missing entry point
# (exit code 4), so a registration fixture cannot pass without its entry point.
# usage: regsvr32_refused.sh MODULE
dir="$(dirname "$0")"
sh "$dir/regsvr32.sh" "$1"
rc=$?
echo "regsvr32 exit code: $rc"
[ "$rc" -eq 4 ]
