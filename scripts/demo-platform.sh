# shellcheck shell=bash
# Sourced by scripts that need a Linux demo platform on a free loopback port:
#   start_demo_platform PROGRAM LOG [OPTION...]
#                                     starts it, sets demo_platform_pid and demo_platform_port
#   stop_demo_platform                stops it (safe to call when none was started)
demo_platform_pid=
demo_platform_port=

start_demo_platform() {
  local program=$1 log=$2
  shift 2
  "$program" --port 0 "$@" 2>"$log" &
  demo_platform_pid=$!
  for _ in $(seq 100); do
    demo_platform_port=$(sed -n \
      's|^torvane-demo-platform: serving http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log")
    [[ -n $demo_platform_port ]] && return 0
    sleep 0.1
  done
  echo "the demo platform did not start:" >&2
  cat "$log" >&2
  return 1
}

stop_demo_platform() {
  if [[ -n $demo_platform_pid ]]; then kill "$demo_platform_pid" 2>/dev/null || true; fi
  demo_platform_pid=
}
