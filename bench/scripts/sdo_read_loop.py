#!/usr/bin/python3
"""The yardstick of bench/scripts/sdo-read-loop.sh: COUNT SDO reads of one object in a loop, written with
python-can the way python-canopen's SDO client reads (a notifier thread hands each answer to the waiting
read through a queue), on Qt's virtual CAN bus (its plain-text protocol over TCP, a bus class of a few
lines). Prints the loop's wall time in seconds.

  /usr/bin/python3 bench/scripts/sdo_read_loop.py PORT NODE INDEX SUB COUNT
"""
import queue
import socket
import struct
import sys
import time

import can


class QtVirtualBus(can.BusABC):
    """Qt's virtual CAN bus: lines "can0:ID#FLAGS#HEX" out, "ID#FLAGS#HEX" in."""

    def __init__(self, port, channel="can0", **kwargs):
        self._sock = socket.create_connection(("127.0.0.1", port))
        self._sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._chan = channel
        self._buf = b""
        self._sock.sendall(b"connect:%s\n" % channel.encode())
        super().__init__(channel=channel, **kwargs)

    def send(self, msg, timeout=None):
        flags = ("R" if msg.is_remote_frame else "") + ("X" if msg.is_extended_id else "")
        line = "%s:%d#%s#%s\n" % (self._chan, msg.arbitration_id, flags, bytes(msg.data).hex())
        self._sock.sendall(line.encode())

    def _recv_internal(self, timeout):
        while b"\n" not in self._buf:
            self._sock.settimeout(timeout)
            try:
                chunk = self._sock.recv(4096)
            except socket.timeout:
                return None, False
            if not chunk:
                return None, False
            self._buf += chunk
        line, self._buf = self._buf.split(b"\n", 1)
        ident, flags, data = line.decode().strip().split("#")
        msg = can.Message(arbitration_id=int(ident), data=bytes.fromhex(data),
                          is_extended_id="X" in flags, is_remote_frame="R" in flags)
        return msg, False

    def shutdown(self):
        super().shutdown()
        self._sock.close()


def main():
    port, node, index, sub, count = (int(a, 0) for a in sys.argv[1:6])
    bus = QtVirtualBus(port)
    answers = queue.Queue()

    def on_message(msg):
        if msg.arbitration_id == 0x580 + node:
            answers.put(msg)

    notifier = can.Notifier(bus, [on_message], timeout=0.1)
    request = can.Message(arbitration_id=0x600 + node, is_extended_id=False,
                          data=struct.pack("<BHB4x", 0x40, index, sub))
    start = time.monotonic()
    for _ in range(count):
        bus.send(request)
        answer = answers.get(timeout=1.0)
        if answer.data[0] & 0xE0 != 0x40 or answer.data[1:4] != request.data[1:4]:
            raise SystemExit("unexpected answer %s" % answer)
    elapsed = time.monotonic() - start
    notifier.stop()
    bus.shutdown()
    print("%.3f" % elapsed)


if __name__ == "__main__":
    main()
