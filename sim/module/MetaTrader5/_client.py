"""The connection to a running simulated terminal: JSON lines over the local socket in the
terminal's folder, one call at a time."""
import json
import os
import socket

SOCKET_NAME = "terminal.sock"


class NotRunning(Exception):
    pass


class Timeout(Exception):
    pass


class Broken(Exception):
    pass


class Connection:
    def __init__(self, folder, timeout_ms):
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.settimeout(max(timeout_ms, 1) / 1000.0)
        self._buf = bytearray()
        self._next = 0
        path = os.path.join(folder, SOCKET_NAME)
        try:
            if len(os.fsencode(path)) < 100:
                self._sock.connect(path)
            else:
                # A socket address holds about 100 bytes; reach a deeper folder through its descriptor.
                dfd = os.open(folder, os.O_PATH | os.O_DIRECTORY)
                try:
                    self._sock.connect("/proc/self/fd/%d/%s" % (dfd, SOCKET_NAME))
                finally:
                    os.close(dfd)
        except (FileNotFoundError, ConnectionRefusedError, NotADirectoryError):
            self._sock.close()
            raise NotRunning()
        except socket.timeout:
            self._sock.close()
            raise Timeout()
        except OSError:
            self._sock.close()
            raise NotRunning()

    def close(self):
        try:
            self._sock.close()
        except OSError:
            pass

    def call(self, fn, args):
        """Returns (True, result) or (False, (code, message))."""
        self._next += 1
        ident = self._next
        line = json.dumps({"id": ident, "fn": fn, "args": args}, separators=(",", ":")) + "\n"
        try:
            self._sock.sendall(line.encode())
            while True:
                reply = self._read_line()
                if reply.get("id") != ident:
                    continue  # the late answer of a call that timed out
                if reply.get("ok"):
                    return True, reply.get("result")
                err = reply.get("error") or [-1, "Terminal: Call failed"]
                return False, (int(err[0]), str(err[1]))
        except socket.timeout:
            raise Timeout()
        except (OSError, ValueError):
            raise Broken()

    def _read_line(self):
        while True:
            nl = self._buf.find(b"\n")
            if nl >= 0:
                line = bytes(self._buf[:nl])
                del self._buf[:nl + 1]
                return json.loads(line)
            chunk = self._sock.recv(1 << 20)
            if not chunk:
                raise Broken()
            self._buf += chunk
