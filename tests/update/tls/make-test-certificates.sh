#!/bin/sh
# Makes a certificate authority of the tests' own and a certificate for 127.0.0.1 signed by it,
# plus trusted-bundle.pem: the system's trusted authorities and this one. Nothing here is
# installed anywhere; only the test that runs with that bundle in place of the system's (in a
# mount namespace of its own) trusts the authority.
#   tests/update/tls/make-test-certificates.sh OUTPUT_FOLDER
set -eu
out=${1:?usage: make-test-certificates.sh OUTPUT_FOLDER}
mkdir -p "$out"
cd "$out"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Palvero test authority" \
    -keyout authority.key -out authority.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA authority.pem -CAkey authority.key -CAcreateserial -days 2 \
    -extfile server.ext -out server.pem 2>/dev/null

cat /etc/ssl/certs/ca-certificates.crt authority.pem > trusted-bundle.pem
echo "test certificates in $out"
