# Sourced by Kit.sh: make_sender_pki <folder> makes a CA and a sender certificate for
# 127.0.0.1 in the folder, for this run only (ca.pem, sender.pem, sender.key); false when openssl
# could not.
make_sender_pki() {
  local dir=$1
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=Test CA" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null || return 1
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=sender.test" \
    -keyout "$dir/sender.key" -out "$dir/sender.csr" 2>/dev/null || return 1
  printf "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" \
    >"$dir/sender.ext"
  openssl x509 -req -in "$dir/sender.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -days 2 -extfile "$dir/sender.ext" -out "$dir/sender.pem" 2>/dev/null
}
