#!/usr/bin/env bash
# Runs one test program of the sanitizer build (CTest calls every test
# through it there). Now and then LeakSanitizer's own tracer crashes while it
# checks for leaks at exit ("Tracer caught signal 11", then "LeakSanitizer has
# encountered a fatal error"), after the program has done all its work: a
# fault of the sanitizer runtime, seen under load, not of the code under
# test. It may strike the test program or a program the test runs (whose
# failure then fails the test). Such a run, and only such a run, is tried
# once more. A leak, any other sanitizer report or any other failure stands.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
rc=$?
cat "$out"
if [ "$rc" -ne 0 ] &&
   grep -q "LeakSanitizer has encountered a fatal error" "$out" &&
   ! grep -q -e "ERROR: AddressSanitizer" -e "ERROR: LeakSanitizer" -e "runtime error:" "$out"; then
  echo "-- the leak check itself crashed at exit; the test runs once more --"
  "$@"
  exit $?
fi
exit "$rc"
