#!/usr/bin/env bash
# Makes the signed-image tests' files with stock OpenSSL, as a vendor and a
# workshop would, so that the tests check ovgauge against what openssl itself
# makes (no signature is made by our code):
#
#   make-signed-fixtures.sh OUT BIOS_IMAGE DATABASE_IMAGE
#
# OUT/vendor.key, other.key     two ECDSA P-256 key pairs (private, outside any store)
# OUT/store/vendor.pem          the trust store: the vendor's public key alone
# OUT/vendor.fingerprint        its fingerprint, as a record must name it
# OUT/bios.bin, database.bin    the build's carried images, as files
# OUT/*.sig                     signatures, good and bad (listed below)
# OUT/store-*/                  trust stores each with one faulty key file
set -euo pipefail
out=$1 bios=$2 database=$3
rm -rf "$out"
mkdir -p "$out"
cd "$out"
umask 022

key() { openssl ecparam -name prime256v1 -genkey -noout -out "$1" 2>/dev/null; }
sign() { openssl dgst -sha256 -sign "$1" -out "$3" "$2"; }
pub() { openssl pkey -in "$1" -pubout -out "$2"; }

key vendor.key
key other.key
mkdir store
pub vendor.key store/vendor.pem
openssl pkey -pubin -in store/vendor.pem -outform DER | sha256sum | cut -d' ' -f1 > vendor.fingerprint

cp "$bios" bios.bin
cp "$database" database.bin
sign vendor.key bios.bin bios.bin.sig          # trusted
sign vendor.key database.bin database.bin.sig  # trusted
# ECDSA signatures are random: a DER INTEGER whose top bit is set carries a
# 0x00 before it (72 bytes when both do), a short one may have no such byte
# (70 bytes or fewer). Both forms, so that each system's reading of them is
# checked every run.
for form in long short; do
  for ((try = 0; try < 200; try++)); do
    sign vendor.key bios.bin "bios.$form.sig"
    size=$(stat -c %s "bios.$form.sig")
    if { [ $form = long ] && [ "$size" -eq 72 ]; } || { [ $form = short ] && [ "$size" -le 70 ]; }; then break; fi
  done
  [ "$try" -lt 200 ] || { echo "no $form signature made in 200 tries" >&2; exit 1; }
done
sign other.key bios.bin bios.other.sig         # by a key the store does not hold
sign vendor.key database.bin bios.another-file.sig  # the vendor's, of another file
head -c 20 bios.bin.sig > bios.truncated.sig
printf 'not a signature at all\n' > bios.garbage.sig
: > bios.empty.sig
truncate -s 10M bios.huge.sig
# A BIOS image changed by one byte past its header, with the original's
# signature beside it.
cp bios.bin tampered.bin
printf '\x5a' | dd of=tampered.bin bs=1 seek=200 conv=notrunc status=none
cp bios.bin.sig tampered.bin.sig
# A copy without a signature beside it.
cp bios.bin unsigned.bin

# Trust stores with one faulty key file each.
mkdir store-two-keys && { cat store/vendor.pem; openssl pkey -in other.key -pubout; } > store-two-keys/both.pem
mkdir store-rsa && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 2>/dev/null | openssl pkey -pubout -out store-rsa/rsa.pem
mkdir store-ed25519 && openssl genpkey -algorithm ED25519 | openssl pkey -pubout -out store-ed25519/ed.pem
mkdir store-p384 && openssl ecparam -name secp384r1 -genkey -noout | openssl pkey -pubout -out store-p384/p384.pem
mkdir store-private && cp vendor.key store-private/vendor.pem
mkdir store-not-a-key && printf 'Just some text.\n' > store-not-a-key/notes.pem
mkdir -p store-folder/vendor.pem
mkdir store-empty
mkdir store-link && cp store/vendor.pem outside.pem && ln -s ../outside.pem store-link/vendor.pem
# Keys others can write: the folder, and a key file.
mkdir store-open-folder && cp store/vendor.pem store-open-folder/ && chmod 0777 store-open-folder
mkdir store-open-key && cp store/vendor.pem store-open-key/ && chmod 0666 store-open-key/vendor.pem
