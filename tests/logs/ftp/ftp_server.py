#!/usr/bin/env python3
"""FTP server of the FTP tests: pyftpdlib on 127.0.0.1, a free port, a given root folder.

Accounts (user / password: rights):
  writer / writer-pw:   read, write and delete
  uploader / upload-pw: read and write, no delete
  reader / reader-pw:   read only
  special / p@ss:w/rd%41#?;x: read only (a password that a URL could not carry as it stands)
  anonymous:            read only

With --logins FILE every log-on attempt is appended to FILE as "user<TAB>password" on a line of its own.

Files whose name starts with "slow" are sent and received at --throttle bytes a second; sending a file
whose name starts with "drop" cuts the data and control connections after --drop-after bytes.

Prints "PORT <n>" on its standard output once it listens, then serves until it is killed.
"""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class RecordingAuthorizer(DummyAuthorizer):
    logins = None

    def validate_authentication(self, username, password, handler):
        if self.logins:
            with open(self.logins, "a", encoding="utf-8", errors="surrogateescape") as f:
                f.write("%s\t%s\n" % (username, password))
        return super().validate_authentication(username, password, handler)


class TestDTPHandler(ThrottledDTPHandler):
    throttle = 0
    drop_after = 0

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self._sent_total = 0

    def _name(self):
        f = getattr(self, "file_obj", None)
        return os.path.basename(getattr(f, "name", "") or "")

    def send(self, data):
        name = self._name()
        if name.startswith("slow"):
            self.write_limit = self.throttle
            data = data[:max(1, self.throttle // 8)]
        if name.startswith("drop") and self._sent_total >= self.drop_after:
            # The server goes away in the middle of the transfer: both connections close at once.
            cmd = self.cmd_channel
            self.close()
            cmd.close()
            return 0
        n = super().send(data)
        self._sent_total += n
        return n

    def recv(self, buffer_size):
        if self._name().startswith("slow"):
            self.read_limit = self.throttle
            buffer_size = min(buffer_size, max(1, self.throttle // 8))
        return super().recv(buffer_size)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--throttle", type=int, default=64 * 1024)
    parser.add_argument("--drop-after", type=int, default=64 * 1024)
    parser.add_argument("--logins")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    authorizer = RecordingAuthorizer()
    RecordingAuthorizer.logins = args.logins
    authorizer.add_user("writer", "writer-pw", root, perm="elradfmwMT")
    authorizer.add_user("uploader", "upload-pw", root, perm="elrw")
    authorizer.add_user("reader", "reader-pw", root, perm="elr")
    authorizer.add_user("special", "p@ss:w/rd%41#?;x", root, perm="elr")
    authorizer.add_anonymous(root, perm="elr")

    TestDTPHandler.throttle = args.throttle
    TestDTPHandler.drop_after = args.drop_after

    handler = FTPHandler
    handler.authorizer = authorizer
    handler.dtp_handler = TestDTPHandler
    handler.use_sendfile = False
    handler.banner = "test server ready"
    handler.auth_failed_timeout = 0.05
    handler.passive_ports = None
    handler.permit_foreign_addresses = False

    server = FTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 64
    port = server.socket.getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    # Quiet: pyftpdlib logs every command to stderr otherwise.
    import logging
    logging.basicConfig(level=logging.WARNING)
    main()
