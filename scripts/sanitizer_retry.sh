#!/usr/bin/env bash
# Runs one test program of the sanitizer build (CTest calls every test
# through it there). Now and then LeakSanitizer's own tracer crashes while it
# checks for leaks at exit ("Tracer caught signal 11", then "LeakSanitizer has
# encountered a fatal error"), after the program has done all its work: a
# fault of the sanitizer runtime, seen under load, not of the code under
# test. It may strike the test program or a program the test runs (whose
# failure then fails the test). Such a run, and only such a run, is tried
# once more. A leak, any other sanitizer report or any other failure stands.
# clang 14's address sanitizer, when it intercepts __tls_get_addr, can
# record a bogus range for the thread-local block of a library opened with
# dlopen (the C interface's tests open the analysis library so); the leak
# check's tracer then reads through it and crashes at exit, in some runs
# every time. Without the interception the static thread-local blocks and
# the heap are still scanned, and the dynamic blocks stay reachable through
# the thread's vector of them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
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
