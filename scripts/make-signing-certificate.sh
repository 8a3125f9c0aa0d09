#!/usr/bin/env bash
# Makes a throw-away code-signing certificate for signing test builds: a PKCS#12 file with a
# random password, and the certificate alone in PEM, which `osslsigncode verify -CAfile` trusts.
# Nothing signed with it is fit to ship.
# Usage: scripts/make-signing-certificate.sh FOLDER   (writes test-signing.pfx, .password, .pem)
set -euo pipefail
folder="$1"
mkdir -p "$folder"
umask 077
openssl rand -hex 16 >"$folder/test-signing.password"
openssl req -x509 -newkey rsa:3072 -sha256 -nodes -days 2 -subj "/CN=Quorvel Overlay test signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$folder/test-signing.key" -out "$folder/test-signing.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$folder/test-signing.key" -in "$folder/test-signing.pem" \
  -out "$folder/test-signing.pfx" -passout "file:$folder/test-signing.password"
rm "$folder/test-signing.key"
