#!/bin/sh
# Runs a command against a Secret Service of its own: a private D-Bus session with an unlocked GNOME
# keyring in a throwaway home, so tests of the OS credential store never touch a user's keyring.
# Fails (never skips) when the tools are missing: scripts/deps.sh installs them.
set -eu

if [ -z "${ORV_SECRET_SERVICE_SESSION:-}" ]; then
  for tool in dbus-run-session gnome-keyring-daemon; do
    command -v "$tool" >/dev/null 2>&1 || { echo "with_secret_service: $tool is missing (run scripts/deps.sh)" >&2; exit 1; }
  done
  export ORV_SECRET_SERVICE_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The login keyring is created and unlocked with this password; the daemon leaves with the session.
eval "$(printf '%s' 'orvanta-test-keyring' | gnome-keyring-daemon --unlock --components=secrets)"

status=0
"$@" || status=$?
exit "$status"
