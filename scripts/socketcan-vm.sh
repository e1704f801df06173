#!/usr/bin/env bash
# Runs the SocketCAN tests on a real Linux kernel: Debian's kernel under qemu (software emulation, no
# KVM needed) with two emulated SJA1000 controllers (Kvaser PCI) on one emulated CAN bus, can0 and can1.
# The guest mounts this machine's root read-only over 9p and runs the programs of the build folder from
# there; a writable 9p share carries the results back.
#
#   scripts/socketcan-vm.sh [BUILD_DIR] [SCRIPT]
#
# SCRIPT (default tests/socketcan/vm-tests.sh) runs inside the guest as `bash SCRIPT BUILD_DIR OUT_DIR [TESTS]`,
# TESTS being $SENDARO_VM_TESTS (the names of the tests to run, all when empty).
# The VM pieces (kernel, initramfs) are made once and kept in BUILD_DIR/socketcan-vm. Exit status: the
# script's, or 77 when this machine cannot run the guest (no qemu, no kernel package, qemu does not
# start), which CTest reports as skipped.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
script="$(realpath "${2:-$root/tests/socketcan/vm-tests.sh}")"
vm="$build/socketcan-vm"
out="$vm/out"
skip() { echo "SKIPPED: $*" >&2; exit 77; }

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (Debian package qemu-system-x86)"
[ -x /bin/busybox ] && /bin/busybox --list | grep -x insmod >/dev/null || skip "a static busybox is missing (Debian package busybox-static)"
mkdir -p "$vm" "$out"

# The kernel: the image package that linux-image-amd64 points to, unpacked (not installed); its modules in
# the order of their dependencies (virtio needs virtio_ring).
modules=(virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci netfs fscache 9pnet 9pnet_virtio
         9p can can-raw can-dev vcan sja1000 kvaser_pci)
pkg="$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n1)"
[ -n "$pkg" ] || pkg="$(cat "$vm/kernel-package" 2>/dev/null)"
[ -n "$pkg" ] || skip "apt does not know linux-image-amd64 (run apt-get update)"
if [ "$(cat "$vm/kernel-package" 2>/dev/null)" != "$pkg" ] || [ ! -s "$vm/vmlinuz" ] || [ ! -s "$vm/initrd.gz" ]; then
  echo "making the VM pieces from $pkg"
  rm -rf "$vm/kernel" "$vm/initramfs" "$vm"/*.deb "$vm/kernel-package"
  (cd "$vm" && apt-get download "$pkg" >/dev/null 2>&1) || skip "cannot download $pkg"
  mkdir -p "$vm/kernel"
  members=('./boot/vmlinuz-*')
  for m in "${modules[@]}"; do members+=("./lib/modules/*/$m.ko"); done
  dpkg-deb --fsys-tarfile "$vm"/"$pkg"_*.deb | tar -x -C "$vm/kernel" --wildcards --wildcards-match-slash "${members[@]}" 2>/dev/null
  cp "$vm"/kernel/boot/vmlinuz-* "$vm/vmlinuz" || skip "$pkg holds no kernel image"
  ird="$vm/initramfs"
  mkdir -p "$ird"/{bin,dev,proc,sys,mnt,lib/modules}
  cp /bin/busybox "$ird/bin/busybox"
  for m in "${modules[@]}"; do
    f="$(find "$vm/kernel/lib/modules" -name "$m.ko" | head -n1)"
    [ -n "$f" ] || { echo "module $m is missing from $pkg" >&2; exit 1; }
    cp "$f" "$ird/lib/modules/"
  done
  echo "${modules[*]}" >"$ird/lib/modules/order"
  cp "$root/tests/socketcan/vm-init.sh" "$ird/init"
  chmod +x "$ird/init"
  (cd "$ird" && find . | /bin/busybox cpio -o -H newc 2>/dev/null | gzip -1 >"$vm/initrd.gz")
  rm -rf "$vm/kernel" "$vm"/*.deb
  echo "$pkg" >"$vm/kernel-package"
fi
# The init script is small: always the current one, so that a change needs no new kernel download.
if ! cmp -s "$root/tests/socketcan/vm-init.sh" "$vm/initramfs/init"; then
  cp "$root/tests/socketcan/vm-init.sh" "$vm/initramfs/init"
  (cd "$vm/initramfs" && find . | /bin/busybox cpio -o -H newc 2>/dev/null | gzip -1 >"$vm/initrd.gz")
fi

rm -rf "${out:?}"/*
printf '%s\n' "$script" "$build" "${SENDARO_VM_TESTS:-}" >"$out/command"
start=$(date +%s)
# The guest reads what to run from the results share, whose host path it gets on the kernel command line.
timeout "${SENDARO_VM_TIMEOUT:-600}" qemu-system-x86_64 -m 2048 -smp 2 -nographic -no-reboot -nic none -kernel "$vm/vmlinuz" \
  -initrd "$vm/initrd.gz" -append "console=ttyS0 quiet panic=-1 sendaro_out=$out" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs local,path="$out",mount_tag=results,security_model=none,multidevs=remap \
  -object can-bus,id=canbus0 -device kvaser_pci,canbus=canbus0 -device kvaser_pci,canbus=canbus0 \
  </dev/null >"$vm/console.log" 2>&1
qemu_rc=$?
cat "$vm/console.log" | tr -d '\r'
echo "guest ran $(( $(date +%s) - start )) s"
if ! grep -q "guest: init started" "$vm/console.log"; then
  [ $qemu_rc -eq 124 ] && skip "the guest did not boot within the time-out (is emulation too slow here?)"
  skip "qemu could not boot the guest here (exit status $qemu_rc)"
fi
[ -f "$out/started" ] || { echo "the guest booted but could not start its tests" >&2; exit 1; }
[ -f "$out/exit-status" ] || { echo "the guest ended without finishing its tests (qemu exit status $qemu_rc)" >&2; exit 1; }
exit "$(cat "$out/exit-status")"
