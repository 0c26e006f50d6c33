"""A throw-away FTP server on a loopback port for the publishing tests.

    ftp-test-server.py ROOT PORTFILE PASSWORD

Serves ROOT to the user "tester" with full rights, writes the port it listens on into
PORTFILE once it is ready, and runs until killed.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, port_file, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user("tester", password, root, perm="elradfmwMT")
    handler = FTPHandler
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
