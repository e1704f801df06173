#!/usr/bin/python3
"""A CANopen node written with python-can, independent of the program's own simulation.

Usage: canopen_peer.py CHANNEL NODE

It answers expedited SDO uploads of a few objects (others with the abort "object does not exist"),
sends its heartbeat (operational) every 100 ms, and prints "ready" once it is on the bus. It ends
when its standard input closes.
"""
import select
import struct
import sys
import time

import can

VENDOR, PRODUCT, REVISION, SERIAL = 0x00000ABC, 0x00001234, 0x00010002, 4711

OBJECTS = {
    (0x1000, 0): struct.pack('<I', 0x00000194),  # device type: a generic I/O profile
    (0x1008, 0): b'PEER',                        # device name
    (0x1017, 0): struct.pack('<H', 100),         # producer heartbeat time
    (0x1018, 0): bytes([4]),
    (0x1018, 1): struct.pack('<I', VENDOR),
    (0x1018, 2): struct.pack('<I', PRODUCT),
    (0x1018, 3): struct.pack('<I', REVISION),
    (0x1018, 4): struct.pack('<I', SERIAL),
}
ABORT_NO_OBJECT = 0x06020000
ABORT_COMMAND = 0x05040001


def answer(request):
    """The SDO answer to one request's eight bytes."""
    command = request[0] >> 5
    index, sub = request[1] | request[2] << 8, request[3]
    mux = bytes(request[1:4])
    if command != 2:  # only initiate upload
        return bytes([0x80]) + mux + struct.pack('<I', ABORT_COMMAND)
    value = OBJECTS.get((index, sub))
    if value is None:
        return bytes([0x80]) + mux + struct.pack('<I', ABORT_NO_OBJECT)
    n = len(value)
    return bytes([0x43 | (4 - n) << 2]) + mux + value + bytes(4 - n)


def main():
    channel, node = sys.argv[1], int(sys.argv[2])
    bus = can.Bus(interface='socketcan', channel=channel, receive_own_messages=False)
    bus.set_filters([{'can_id': 0x600 + node, 'can_mask': 0x7FF, 'extended': False}])
    heartbeat = can.Message(arbitration_id=0x700 + node, data=[0x05], is_extended_id=False)
    print('ready', flush=True)
    next_beat = time.monotonic()
    while True:
        now = time.monotonic()
        if now >= next_beat:
            bus.send(heartbeat)
            next_beat = now + 0.1
        if select.select([sys.stdin], [], [], 0)[0] and not sys.stdin.readline():
            break
        msg = bus.recv(timeout=max(0.0, min(0.05, next_beat - time.monotonic())))
        if msg is None or msg.is_remote_frame or msg.dlc != 8:
            continue
        bus.send(can.Message(arbitration_id=0x580 + node, data=answer(msg.data), is_extended_id=False))
    bus.shutdown()


if __name__ == '__main__':
    main()
