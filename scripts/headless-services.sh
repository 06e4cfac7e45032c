#!/usr/bin/env bash
# Sourced by the run and test scripts: starts what a headless machine lacks.
#   framewick_need_display  - an X server (Xvfb) when DISPLAY is unset
#   framewick_need_keyring  - a D-Bus session bus and an unlocked Secret Service (gnome-keyring)
# Each starts its service only when none is reachable, and stops it when the calling shell exits.

framewick_cleanup_pids=()
framewick_cleanup() {
  for pid in "${framewick_cleanup_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap framewick_cleanup EXIT

framewick_need_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  framewick_cleanup_pids+=("$!")
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}

framewick_secret_service_up() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}

framewick_need_keyring() {
  if framewick_secret_service_up; then return 0; fi
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || ! dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    eval "$(dbus-launch --sh-syntax)"
    framewick_cleanup_pids+=("$DBUS_SESSION_BUS_PID")
    export DBUS_SESSION_BUS_ADDRESS
  fi
  # A keyring of its own under a private folder, unlocked with an empty password.
  export FRAMEWICK_KEYRING_HOME="${FRAMEWICK_KEYRING_HOME:-$(mktemp -d /tmp/framewick-keyring-XXXXXX)}"
  local out
  out=$(printf '\n' | XDG_DATA_HOME="$FRAMEWICK_KEYRING_HOME" gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null) || true
  eval "$(printf '%s\n' "$out" | sed -n 's/^\(GNOME_KEYRING_[A-Z_]*=.*\)$/export \1/p')"
  local pid
  pid=$(printf '%s\n' "$out" | sed -n 's/^GNOME_KEYRING_PID=//p')
  [ -n "$pid" ] && framewick_cleanup_pids+=("$pid")
  for _ in $(seq 1 50); do framewick_secret_service_up && return 0; sleep 0.1; done
  echo "warning: no Secret Service could be started; the keychain commands will answer \"Keychain unavailable\"" >&2
}
