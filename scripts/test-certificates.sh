# shellcheck shell=bash
# Sourced by the scripts that start a test server taking TLS.
#
# make_certificates DIR HOST: an authority and a server certificate for the
# address HOST signed by it, under DIR (ca.crt, server.crt, server.key, the
# key readable by its owner only).
make_certificates() {
  local tls=$1 host=$2
  mkdir -p "$tls"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=valtiq test authority" \
      -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" \
      -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:%s\n' "$host" >"$tls/server.ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
      -days 2 -extfile "$tls/server.ext" -out "$tls/server.crt" 2>/dev/null
  chmod 600 "$tls/server.key"
}
