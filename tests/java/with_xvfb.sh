#!/bin/sh
# Runs a command on an X server of its own: Xvfb on the first free display
# number (it picks the number and tells it when it is ready; no reset when a
# client leaves, which would refuse the next one for a moment), stopped again
# when the command ends. The command's exit status is the script's.
#   with_xvfb.sh COMMAND [ARG...]
set -e
ready=$(mktemp)
# The server runs without the sanitizer run time that a test may preload.
env -u LD_PRELOAD Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset >"$ready" 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$ready"' EXIT
tries=0
until [ -s "$ready" ]; do
  if ! kill -0 $server 2>/dev/null; then
    echo "with_xvfb.sh - Xvfb did not start"
    exit 1
  fi
  tries=$((tries + 1))
  if [ $tries -gt 200 ]; then
    echo "with_xvfb.sh - Xvfb gave no display number within 20 s"
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$ready")"
export DISPLAY
status=0
"$@" || status=$?
exit $status
