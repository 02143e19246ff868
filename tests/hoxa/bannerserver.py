#!/usr/bin/env python3
"""A stand-in machine for the SDK library's tests: after a delay it listens on 127.0.0.1:PORT
and greets every connection with an SSH identification line, as sshd does. It exits by
itself after LIFETIME seconds, so a test that loses track of it leaves nothing behind."""
import socket
import sys
import time

port = int(sys.argv[1])
delay = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
lifetime = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0

time.sleep(delay)
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(16)
server.settimeout(0.2)
end = time.monotonic() + lifetime
while time.monotonic() < end:
    try:
        connection, _ = server.accept()
    except socket.timeout:
        continue
    try:
        connection.sendall(b"SSH-2.0-OpenSSH_9.2\r\n")
    except OSError:
        pass
    connection.close()
