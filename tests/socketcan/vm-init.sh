#!/bin/busybox sh
# The init of the SocketCAN test guest (see scripts/socketcan-vm.sh): loads the CAN and 9p modules,
# mounts the host's root read-only with a tmpfs for writable state, and runs the test script there.
/bin/busybox --install -s /bin
export PATH=/bin
echo "guest: init started"
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /lib/modules/order); do
  insmod /lib/modules/$m.ko || echo "insmod $m failed"
done
out=$(sed -n 's/.*sendaro_out=\([^ ]*\).*/\1/p' /proc/cmdline)
finish() {
  sync
  poweroff -f
}
opts=trans=virtio,version=9p2000.L,msize=262144,cache=loose
mount -t 9p -o $opts,ro hostroot /mnt || { echo "cannot mount the host's root"; finish; }
for d in proc sys dev; do mount --bind /$d /mnt/$d; done
# A checkout below /tmp stays visible through the guest's own writable /tmp.
mkdir -p /hosttmp && mount --bind /mnt/tmp /hosttmp
mount -t tmpfs tmp /mnt/tmp
case "$out" in
  /tmp/*)
    top=${out#/tmp/}
    top=${top%%/*}
    mkdir -p "/mnt/tmp/$top" && mount --bind "/hosttmp/$top" "/mnt/tmp/$top"
    ;;
esac
mount -t tmpfs run /mnt/run
mkdir -p -m 700 /mnt/run/user/0
mkdir -p /mnt/dev/shm && mount -t tmpfs shm /mnt/dev/shm
# Last, so that no tmpfs hides it.
mount -t 9p -o $opts results /mnt$out || { echo "cannot mount the results folder $out"; finish; }
touch /mnt$out/started
script=$(sed -n 1p /mnt$out/command)
build=$(sed -n 2p /mnt$out/command)
only=$(sed -n 3p /mnt$out/command)
chroot /mnt /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp \
  XDG_RUNTIME_DIR=/run/user/0 LANG=C.UTF-8 /bin/bash "$script" "$build" "$out" $only
echo $? >/mnt$out/exit-status
finish
