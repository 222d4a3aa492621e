# shellcheck shell=bash
# Sourced by the scripts that start throwaway servers.
#
# port_in_use PORT: true when some socket on this machine listens on TCP
# port PORT (IPv4 or IPv6).
port_in_use() {
  local hex
  hex=$(printf '%04X' "$1")
  # Column 2 is local address:port in hex, column 4 the state; 0A is LISTEN.
  awk -v p=":$hex" 'NR > 1 && $4 == "0A" && substr($2, length($2) - 4) == p { found = 1 }
                    END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# pick_port: a TCP port nothing listens on now.
pick_port() {
  local port tries=0
  while (( tries++ < 200 )); do
    port=$(( 20000 + RANDOM % 40000 ))
    if ! port_in_use "$port"; then
      echo "$port"
      return 0
    fi
  done
  return 1
}
