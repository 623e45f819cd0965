#!/usr/bin/env bash
# Runs the test runner's self test on the demo scenario in a window: under
# Xvfb when there is no display (SDL's dummy driver when Xvfb is missing),
# keeps a screenshot of the window and prints the outcome.
set -uo pipefail
build=${1:-build/demo}
mode=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/bin"
data="$build/install/target/DATA"
shots="$build/screenshots"
mkdir -p "$shots"
if [ "$mode" != --in-window ]; then
  # Each run starts from the menu settings of the sources.
  cp "$here/data/target/DATA/BR_MENUSYSTEM.INI" "$data/BR_MENUSYSTEM.INI"
  rm -f "$data/OstrelLog.txt" "$bin/OstrelLog.txt" "$shots/fieldtest.xwd"
fi
args=(Demo -german -VariationA -Normandy -single)
export FIELDTEST_OPTIONS=-Self

run_in_window() {
  "$bin/fieldtest" "${args[@]}" &
  local pid=$!
  # The window shows the demo landscape after the held first frames.
  for _ in $(seq 1 50); do
    sleep 0.2
    if xwd -name Brannoch -silent -out "$shots/fieldtest.xwd" 2>/dev/null; then
      [ -s "$shots/fieldtest.xwd" ] && sleep 1 && xwd -name Brannoch -silent -out "$shots/fieldtest.xwd" && break
    fi
  done
  wait "$pid"
}

if [ "$mode" = --in-window ]; then
  # Started again under Xvfb: only the run in the window.
  export SDL_VIDEODRIVER=x11
  run_in_window
  exit $?
fi

if [ -n "${DISPLAY:-}" ] && command -v xwd >/dev/null; then
  export SDL_VIDEODRIVER=x11
  run_in_window
  status=$?
elif command -v xvfb-run >/dev/null && command -v xwd >/dev/null; then
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build" --in-window
  status=$?
else
  SDL_VIDEODRIVER=dummy "$bin/fieldtest" "${args[@]}"
  status=$?
fi

log="$data/OstrelLog.txt"
[ -f "$log" ] || log="$bin/OstrelLog.txt"
leaves=$(grep -i '^Leaves_Ok=' "$data/BR_MENUSYSTEM.INI" | tr -d '\r' | cut -d= -f2)
if [ -f "$log" ]; then unreleased=$(grep -c 'Memory not released' "$log"); else unreleased="no log"; fi
echo "exit code: $status"
echo "Leaves_Ok: ${leaves:-missing}"
echo "unreleased blocks: $unreleased"
debrief=$(find "$build/install/target" -iname 'Debriefing.ini' | head -1)
if [ -n "$debrief" ]; then
  echo "Debriefing.ini Success: $(grep -i '^Success=' "$debrief" | tr -d '\r' | cut -d= -f2)"
else
  echo "Debriefing.ini: not written"
fi
if [ -s "$shots/fieldtest.xwd" ]; then
  echo "screenshot: $shots/fieldtest.xwd"
  if command -v convert >/dev/null && convert "$shots/fieldtest.xwd" "$shots/fieldtest.png" 2>/dev/null; then
    echo "screenshot: $shots/fieldtest.png"
  fi
fi
exit "$status"
