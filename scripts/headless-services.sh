#!/usr/bin/env bash
# Sourced by the run and test scripts: starts what a headless machine lacks.
#   framewick_need_display  - an X server (Xvfb) when DISPLAY is unset
#   framewick_need_keyring  - a D-Bus session bus and an unlocked Secret Service (gnome-keyring) on a
#                             private temporary keyring (the tests)
#   framewick_need_user_keyring - the same on the user's own keyring folder (the run command)
#   framewick_run_desktop_app - the run command's app with the user's keyring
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
  # keys repeat only after a minute held (a loaded machine can stall between a key's press and release)
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -ardelay 65535 >/dev/null 2>&1 &
  framewick_cleanup_pids+=("$!")
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}

framewick_secret_service_up() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}

# Starts a gnome-keyring whose keyrings live under $1/keyrings, unlocked with the password on standard
# input, for the bus of this shell; waits until it answers.
framewick_start_keyring() {
  local data_home=$1 out pid
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || ! dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    eval "$(dbus-launch --sh-syntax)"
    framewick_cleanup_pids+=("$DBUS_SESSION_BUS_PID")
    export DBUS_SESSION_BUS_ADDRESS
  fi
  out=$(XDG_DATA_HOME="$data_home" gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null) || true
  eval "$(printf '%s\n' "$out" | sed -n 's/^\(GNOME_KEYRING_[A-Z_]*=.*\)$/export \1/p')"
  pid=$(printf '%s\n' "$out" | sed -n 's/^GNOME_KEYRING_PID=//p')
  [ -n "$pid" ] && framewick_cleanup_pids+=("$pid")
  for _ in $(seq 1 50); do framewick_secret_service_up && return 0; sleep 0.1; done
  echo "warning: no Secret Service could be started; the keychain commands will answer \"Keychain unavailable\"" >&2
  return 1
}

# For the tests: a keyring of its own under a private temporary folder, unlocked with an empty password.
framewick_need_keyring() {
  if framewick_secret_service_up; then return 0; fi
  export FRAMEWICK_KEYRING_HOME="${FRAMEWICK_KEYRING_HOME:-$(mktemp -d /tmp/framewick-keyring-XXXXXX)}"
  framewick_start_keyring "$FRAMEWICK_KEYRING_HOME" <<<"" || return 1
  # One item stored and cleared before the tests run in parallel, so the new daemon has made its login
  # keyring and default alias before many first writes arrive at once (a write can otherwise wait on a
  # prompt that no one answers).
  printf 'x' | timeout 10 secret-tool store --label="Framewick Studio test keyring" framewick-warm-up 1 >/dev/null 2>&1 || true
  timeout 10 secret-tool clear framewick-warm-up 1 >/dev/null 2>&1 || true
}

framewick_login_keyring_locked() {
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null |
    grep -q "boolean true"
}

# For the run command: the user's own keyring, in the folder the desktop's keyring uses, so the file key
# made at one start is there at the next. It is unlocked without a password; a keyring that has one is
# unlocked with the password typed here, or left locked when there is no terminal to ask on.
framewick_need_user_keyring() {
  if framewick_secret_service_up; then return 0; fi
  local data_home="${XDG_DATA_HOME:-$HOME/.local/share}" password=""
  # A here-string, not a pipe: the bus and keyring variables must stay in this shell.
  framewick_start_keyring "$data_home" <<<"" || return 0
  if framewick_login_keyring_locked && [ -t 0 ]; then
    read -r -s -p "Password of your login keyring (in $data_home/keyrings): " password
    echo
    kill "${framewick_cleanup_pids[-1]}" 2>/dev/null || true
    unset 'framewick_cleanup_pids[-1]'
    for _ in $(seq 1 50); do framewick_secret_service_up || break; sleep 0.1; done
    framewick_start_keyring "$data_home" <<<"$password" || return 0
  fi
  echo "No keyring was running, so Framewick Studio started gnome-keyring on your own keyrings in $data_home/keyrings" \
    "(it stops when the app ends)."
  if framewick_login_keyring_locked; then
    echo "Your login keyring stays locked: the app cannot read the key of your project files until it is unlocked."
  elif [ -z "$password" ]; then
    echo "It is unlocked without a password, and a keyring unlocked without a password protects nothing on disk:" \
      "anyone who can read $data_home/keyrings can read the key of your project files."
  fi
}

# The run command's desktop app: runs "$@" with the user's keyring and answers its exit status. A TERM or
# INT for this shell goes to the app, so that the services started here stop after it.
framewick_run_desktop_app() {
  framewick_need_user_keyring
  local app status=0
  "$@" &
  app=$!
  trap 'kill -TERM "$app" 2>/dev/null' TERM INT
  wait "$app" || status=$?
  # A signal ends the first wait early: wait for the app itself.
  if [ "$status" -gt 128 ]; then status=0; wait "$app" || status=$?; fi
  trap - TERM INT
  return "$status"
}
