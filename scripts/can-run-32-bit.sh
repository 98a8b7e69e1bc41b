#!/usr/bin/env bash
# Whether this machine's kernel starts 32-bit x86 programs, which Wine's
# 32-bit loader (Debian's wine32:i386) needs for the i686 suite. Some kernels
# are built without that support; there every 32-bit program fails with
# "Exec format error", and installing the i386 packages would be in vain.
# Exits 0 when they start; otherwise 1 and prints the reason in one line.
#
# Asked before Wine is installed, so it does not ask Wine: it starts the
# smallest 32-bit program there is (93 bytes: an ELF header, one segment,
# and exit(0) through the 32-bit system call gate) from a file of its own.
# Only that exact refusal counts as "no": a probe that cannot run for any
# other reason (a folder that forbids running programs, say) answers "yes",
# so that a machine able to run the i686 suite never loses it to the probe.
set -euo pipefail
probe_dir=$(mktemp -d "${TMPDIR:-/tmp}/sy-32-bit.XXXXXX")
trap 'rm -rf "$probe_dir"' EXIT
probe="$probe_dir/exit0"
# ELF header: 32-bit, little-endian, executable for i386, entry 0x08048054,
# one program header at offset 52.
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$probe"
printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' >>"$probe"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00' >>"$probe"
# The program header: the whole 93-byte file loaded at 0x08048000, readable
# and executable.
printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' >>"$probe"
printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' >>"$probe"
# mov eax, 1 (exit); xor ebx, ebx (status 0); int 0x80
printf '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >>"$probe"
chmod +x "$probe"

status=0
out=$("$probe" 2>&1) || status=$?
if [ "$status" = 0 ]; then
  exit 0
fi
# bash says "cannot execute binary file: Exec format error" (status 126).
if [ "$status" = 126 ] && printf '%s' "$out" | grep -q 'Exec format error'; then
  echo "this machine cannot start 32-bit programs: its kernel refuses them (Exec format error)"
  exit 1
fi
exit 0
