#!/usr/bin/env bash
# Runs the floors check on small trees: one whose includes all run down or
# stay on their floor, and one with an include up a floor, one between two
# programs and one of a test header; each offence must be named as
# "file:line: include".
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check_floors_test: $*" >&2; exit 1; }
put() { mkdir -p "$(dirname "$work/$1")"; printf '%s\n' "${@:2}" > "$work/$1"; }

# Downward, same-floor and relative includes, a generated and a system header.
put platform/devices/sample_block.h '#pragma once' '#include <array>'
put core/records/records.h '#pragma once' '#include "platform/devices/sample_block.h"'
put core/records/trial_replay.h '#pragma once' '#include "core/acquisition/pipeline.h"'
put core/acquisition/pipeline.h '#pragma once' '#include "records.h"' '#include "../records/records.h"'
put core/patients/tform2.cpp '#include "ui_tform2.h"' '#include "core/transfer/../patients/tform2.h"'
put core/patients/tform2.h '#pragma once'
put app/startup.cpp '#include "measure/seat/seat_window.h"' '#include "evaluation/e.h"'
put measure/seat/seat_window.h '#pragma once' '#include "reports/tacho_page.h"'
put reports/tacho_page.h '#pragma once'
put evaluation/e.h '#pragma once' '#include "measure/seat/seat_window.h"'
put balancetest/main.cpp '#include "app/startup.h"'
put app/startup.h '#pragma once'
out="$("$check" "$work")" || fail "a tree with downward includes only failed: $out"

# The same tree with four offences planted.
put platform/devices/live_devices.h '#pragma once' '// the block' '#include "core/records/records.h"'
put core/records/acquisition_state.h '#pragma once' '#include "core/records/trial_replay.h"'
put rftool/main.cpp '#include "platform/devices/sample_block.h"' '#include "balancetest/main.cpp"'
put reports/tacho_page.cpp '#include "tests/support/test_support.h"'
put tests/support/test_support.h '#pragma once' '#include "app/startup.h"'
out="$("$check" "$work")"
rc=$?
[ "$rc" -eq 1 ] || fail "planted includes: exit code $rc, expected 1; output: $out"
for expected in \
    'platform/devices/live_devices.h:3: #include "core/records/records.h"' \
    'core/records/acquisition_state.h:2: #include "core/records/trial_replay.h"' \
    'rftool/main.cpp:2: #include "balancetest/main.cpp"' \
    'reports/tacho_page.cpp:1: #include "tests/support/test_support.h"'; do
  grep -qF "$expected" <<<"$out" || fail "not reported: $expected; output: $out"
done
[ "$(grep -c '^[a-z].*:[0-9]*: #include' <<<"$out")" -eq 4 ] || fail "more than the planted includes reported: $out"
echo "check_floors_test: the check passes the clean tree and names every planted include"
