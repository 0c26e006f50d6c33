"""A throw-away FTP server on a loopback port for the publishing tests.

    ftp-test-server.py ROOT PORTFILE PASSWORD

Serves ROOT to the user "tester" with full rights, writes the port it listens on into
PORTFILE once it is ready, and runs until killed.

A file stored under a name that begins with "chiudi-" makes the server drop the connection,
as a server that crashes or a line that breaks would: once the first bytes of the file have
arrived, it closes the data connection and the control connection at once, without a reply.
What arrived stays on the server as a file cut short.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

DROP_PREFIX = "chiudi-"


class DroppingDTPHandler(DTPHandler):
    def handle_read(self):
        super().handle_read()
        if (self.receive and self.tot_bytes_received > 0 and self.file_obj is not None
                and os.path.basename(self.file_obj.name).startswith(DROP_PREFIX)):
            # Closing the control connection closes the data connection first; neither says
            # anything to the client on the way.
            self.cmd_channel.close()

    # pyftpdlib's DTPHandler reads through this alias, taken of its own handle_read.
    handle_read_event = handle_read


class Handler(FTPHandler):
    dtp_handler = DroppingDTPHandler


def main():
    root, port_file, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user("tester", password, root, perm="elradfmwMT")
    handler = Handler
    handler.authorizer = authorizer
    # A refused login answers at once, so that the tests of a wrong password stay quick.
    handler.auth_failed_timeout = 0.1
    logging.basicConfig(filename=root + "/../server.log", level=logging.INFO)
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
