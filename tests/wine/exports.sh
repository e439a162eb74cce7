#!/bin/sh
# Checks that a module is a 32-bit (PE32, i386) DLL that exports exactly the four
# COM server entry points under their plain names and imports only system DLLs.
# usage: exports.sh OBJDUMP MODULE [SYSTEM_DLL...]
# The optional names add system DLLs a module may import besides the usual ones
# (the MP4 File Writer's FFmpeg takes random numbers from bcrypt.dll).
# Prints what it found; exits non-zero with the reasons when a check fails.
objdump="$1"
module="$2"
shift 2
extra=" $(echo "$*" | tr 'A-Z' 'a-z') "
headers="$("$objdump" -p "$module")" || { echo "cannot read $module"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

echo "$headers" | grep -q "file format pei-i386" || fail "not a pei-i386 image"
echo "$headers" | grep -Eq "^Magic[[:space:]]+010b[[:space:]]+\(PE32\)" || fail "not PE32 (magic 010b)"
echo "$headers" | sed -n '/^Characteristics/,/^$/p' | grep -Eq "^[[:space:]]+DLL$" || fail "not a DLL"

# Exported names: the lines of the name pointer table, "[   n] Name".
exports="$(echo "$headers" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
           sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)"
expected="$(printf '%s\n' DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)"
echo "exports:" $exports
[ "$exports" = "$expected" ] || fail "unexpected exports: $(echo $exports), expected: $(echo $expected)"

# Imported DLLs, compared case-blind against the system DLLs a module may use.
imports="$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' | tr 'A-Z' 'a-z' | sort -u)"
echo "imports:" $imports
[ -n "$imports" ] || fail "no import table"
for dll in $imports; do
  case "$dll" in
    kernel32.dll|advapi32.dll|ole32.dll|oleaut32.dll|msvcrt.dll|user32.dll) ;;
    *) case "$extra" in *" $dll "*) ;; *) fail "imports a non-system DLL: $dll" ;; esac ;;
  esac
done
exit $failed
