"""A throw-away FTP server on a loopback port for the publishing tests.

    ftp-test-server.py ROOT PORTFILE PASSWORD [CERTFILE KEYFILE]

Serves ROOT to the user "tester" with full rights, writes the port it listens on into
PORTFILE once it is ready, and runs until killed.

With CERTFILE and KEYFILE it is an FTPS server (explicit TLS, AUTH TLS) that refuses to log in
before the control connection is secured and to open a data connection that is not (PROT P).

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


def dropping(dtp_class):
    """dtp_class, made to drop the connection as told above."""

    class Dropping(dtp_class):
        # The event loop calls handle_read_event; a TLS handler's own finishes the handshake
        # and decrypts before it reaches the read, so the check goes after it.
        def handle_read_event(self):
            super().handle_read_event()
            if (self.receive and self.tot_bytes_received > 0 and self.file_obj is not None
                    and os.path.basename(self.file_obj.name).startswith(DROP_PREFIX)):
                # A TLS channel would first send its close_notify, a goodbye a crashed server
                # never sends; the flag pyftpdlib sets after an error makes it close the socket
                # at once (a plain channel has no use for it).
                self._error = self.cmd_channel._error = True
                # Closing the control connection closes the data connection too; neither says
                # anything to the client on the way.
                self.cmd_channel.close()

    return Dropping


class Handler(FTPHandler):
    dtp_handler = dropping(DTPHandler)


def tls_handler(certfile, keyfile):
    # Imported only here, so that the plain server runs without pyOpenSSL.
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DTP(dropping(TLS_DTPHandler)):
        # A client may start the data connection's handshake before it sends the transfer
        # command (curl does); until that command this pyftpdlib takes the connection's first
        # bytes for a client gone wrong and closes it, unless the handshake keeps it readable.
        def readable(self):
            return self._ssl_accepting or super().readable()

    class TLSHandler(TLS_FTPHandler):
        dtp_handler = DTP
        tls_control_required = True
        tls_data_required = True

    TLSHandler.certfile = certfile
    TLSHandler.keyfile = keyfile
    return TLSHandler


def main():
    if len(sys.argv) not in (4, 6):
        sys.exit(__doc__)
    root, port_file, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user("tester", password, root, perm="elradfmwMT")
    handler = tls_handler(*sys.argv[4:6]) if len(sys.argv) == 6 else Handler
    handler.authorizer = authorizer
    # A refused login answers at once, so that the tests of a wrong password stay quick.
    handler.auth_failed_timeout = 0.1
    # Beside the port file, so that the plain and the TLS server, which share a folder above
    # their roots, keep a log each.
    logging.basicConfig(filename=os.path.join(os.path.dirname(port_file), "server.log"),
                        level=logging.INFO)
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
