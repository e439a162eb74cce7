#!/bin/sh
# Registers (or with /u unregisters) a module with Wine's regsvr32.
# usage: regsvr32.sh [/u] MODULE
set -e
flag=""
if [ "$1" = "/u" ]; then flag="/u"; shift; fi
path="$(winepath -w "$1")"
exec wine regsvr32 /s $flag "$path"
