#!/bin/sh
# Runs a Windows program of the cross build under Wine, quietly.
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
for wine in /usr/lib/wine/wine64 /usr/bin/wine64 /usr/bin/wine; do
  if [ -x "$wine" ]; then exec "$wine" "$@"; fi
done
echo "wine-run.sh: Wine is not installed (Debian package wine64)" >&2
exit 127
