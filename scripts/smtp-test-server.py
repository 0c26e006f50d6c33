"""A throw-away SMTP server (aiosmtpd) on loopback ports for the mail tests.

    smtp-test-server.py MAILBOX PORTFILE USER PASSWORD CERTIFICATE KEY

Serves six ports on 127.0.0.1, each chosen by the system:
    plain       no encryption, no login; EHLO offers 8BITMIME
    plain-7bit  as plain, but a 7-bit server: EHLO does not offer 8BITMIME, and BODY=8BITMIME
                or data with a byte above 127 is refused, as a strict relay would
    helo-only   a 7-bit server that refuses EHLO, like the oldest servers
    starttls    STARTTLS required, then a login (PLAIN or LOGIN)
    login-only  as starttls, but offering only AUTH LOGIN, like older servers
    tls         encrypted from the first byte (implicit TLS), then a login

Every accepted message is written into MAILBOX as N.eml (the data as received, dot-stuffing
undone) beside N.json (the envelope, the session and the message as Python's mail parser reads
it: its text body decoded, and each attachment decoded by its transfer encoding), so that a
test reads what a real receiver would. A recipient whose address begins with "rifiuta@" is
refused with 550; one whose address begins with "attendi@" gets its reply only after a minute,
as from a server that stalls (a test ends the session long before).

Two kinds of recipient make the server drop the connection, as a server that crashes or a
line that breaks would, without a reply and without keeping anything: one whose address
begins with "tronca" as soon as its RCPT arrives; one whose address begins with "chiudi" in
the middle of DATA, once the message's headers (up to the empty line after them) have
arrived and before its end.

PORTFILE receives one "name port" line per port once all of them listen; the server then runs
until killed.
"""
import asyncio
import base64
import email
import email.policy
import itertools
import json
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

HOSTNAME = "smtp.prova"
IDENT = "ESMTP di prova"
STALL_SECONDS = 60


def describe(content):
    """The message as a mail reader sees it: decoded headers, addresses, text and defects."""
    message = email.message_from_bytes(content, policy=email.policy.default)
    defects = [type(d).__name__ for part in message.walk() for d in part.defects]
    headers = {}
    for name, value in message.items():
        defects += [type(d).__name__ for d in getattr(value, "defects", ())]
        headers[name] = str(value)

    def addresses(name):
        header = message[name]
        if header is None:
            return []
        return [[a.display_name, a.addr_spec] for a in header.addresses]

    text = message.get_body(preferencelist=("plain",)) or message
    payload = text.get_payload(decode=True) or b""
    charset = text.get_content_charset() or "utf-8"
    attachments = [{
        "filename": part.get_filename(),
        "content_type": part.get_content_type(),
        "encoding": part.get("Content-Transfer-Encoding", ""),
        "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
    } for part in message.iter_attachments()]
    return {
        "headers": headers,
        "from": addresses("From"),
        "to": addresses("To"),
        "body": payload.decode(charset, errors="replace"),
        "text_headers": {name: str(value) for name, value in text.items()},
        "attachments": attachments,
        "defects": defects,
    }


class Mailbox:
    def __init__(self, folder, port_name):
        self.folder = folder
        self.port_name = port_name

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("rifiuta@"):
            return "550 5.1.1 Destinatario rifiutato: " + address
        if address.lower().startswith("tronca"):
            server.transport.close()
            # Losing the connection cancels this wait: no reply ever goes out.
            await asyncio.sleep(STALL_SECONDS)
        if address.lower().startswith("attendi@"):
            await asyncio.sleep(STALL_SECONDS)
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        number = next(Mailbox.counter)
        base = os.path.join(self.folder, "%d-%06d" % (os.getpid(), number))
        record = {
            "port": self.port_name,
            "helo": session.host_name,
            "extended": session.extended_smtp,
            "secure": self.port_name == "tls" or session.ssl is not None,
            "auth": getattr(session, "mechanism", None),
            "user": session.auth_data.decode() if isinstance(session.auth_data, bytes) else None,
            "mail_from": envelope.mail_from,
            "mail_options": envelope.mail_options,
            "rcpt_tos": envelope.rcpt_tos,
        }
        record.update(describe(envelope.original_content))
        # Written under a temporary name and renamed, so that a test never reads half a file.
        for suffix, data in ((".eml", envelope.original_content),
                             (".json", json.dumps(record, ensure_ascii=False).encode())):
            with open(base + suffix + ".tmp", "wb") as f:
                f.write(data)
            os.rename(base + suffix + ".tmp", base + suffix)
        return "250 2.0.0 Messaggio accettato"


Mailbox.counter = itertools.count(1)


class SevenBitMailbox(Mailbox):
    """A server that takes only 7-bit text, and says so by not offering 8BITMIME."""

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        return [line for line in responses if line[4:].upper() != "8BITMIME"]

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if "BODY=8BITMIME" in (option.upper() for option in mail_options):
            return "555 5.5.4 BODY=8BITMIME non offerto"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(byte > 127 for byte in envelope.original_content):
            return "554 5.6.0 Testo a 8 bit non accettato"
        return await super().handle_DATA(server, session, envelope)


class HeloOnlyMailbox(SevenBitMailbox):
    """A 7-bit server from before EHLO: it knows HELO only."""

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        return ["502 5.5.2 Comando non riconosciuto"]


class DroppingSMTP(SMTP):
    """aiosmtpd's server, which hangs up in the middle of DATA for a recipient "chiudi…"."""

    async def smtp_DATA(self, arg):
        dropping = any(address.lower().startswith("chiudi") for address in self.envelope.rcpt_tos)
        if not dropping or arg:
            return await super().smtp_DATA(arg)
        if await self.check_helo_needed() or await self.check_auth_needed("DATA"):
            return
        await self.push("354 End data with <CR><LF>.<CR><LF>")
        while self.transport is not None:
            line = await self._reader.readuntil(b"\r\n")
            if line in (b"\r\n", b".\r\n"):
                break
        if self.transport is not None:
            self.transport.close()
            # As for "tronca": nothing more is read or answered on the way out.
            await asyncio.sleep(STALL_SECONDS)


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
                and auth_data.password == password.encode()):
            session.mechanism = mechanism
            return AuthResult(success=True, auth_data=auth_data.login)
        # handled=False lets aiosmtpd answer with its own 535.
        return AuthResult(success=False, handled=False)
    return authenticate


async def serve(mailbox, port_file, user, password, certificate, key):
    loop = asyncio.get_running_loop()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(certificate, key)
    authenticator = make_authenticator(user, password)

    def factory(name, handler=Mailbox, **options):
        return lambda: DroppingSMTP(handler(mailbox, name), hostname=HOSTNAME, ident=IDENT, loop=loop, **options)

    login = dict(auth_required=True, authenticator=authenticator)
    ports = [
        ("plain", factory("plain"), None),
        ("plain-7bit", factory("plain-7bit", SevenBitMailbox), None),
        ("helo-only", factory("helo-only", HeloOnlyMailbox), None),
        ("starttls", factory("starttls", tls_context=context, require_starttls=True, **login), None),
        ("login-only", factory("login-only", tls_context=context, require_starttls=True,
                               auth_exclude_mechanism=["PLAIN"], **login), None),
        # The connection is encrypted before SMTP starts, so aiosmtpd must not ask for STARTTLS
        # before it accepts a login.
        ("tls", factory("tls", auth_require_tls=False, **login), context),
    ]
    lines = []
    servers = []
    for name, make, tls in ports:
        server = await loop.create_server(make, "127.0.0.1", 0, ssl=tls)
        servers.append(server)
        lines.append("%s %d\n" % (name, server.sockets[0].getsockname()[1]))
    with open(port_file + ".tmp", "w") as f:
        f.writelines(lines)
    os.rename(port_file + ".tmp", port_file)
    await asyncio.gather(*(s.serve_forever() for s in servers))


def main():
    mailbox, port_file, user, password, certificate, key = sys.argv[1:7]
    # auth_require_tls=False on the implicit-TLS port makes aiosmtpd warn on every connection.
    warnings.simplefilter("ignore")
    logging.basicConfig(filename=os.path.join(os.path.dirname(mailbox), "server.log"), level=logging.INFO)
    asyncio.run(serve(mailbox, port_file, user, password, certificate, key))


if __name__ == "__main__":
    main()
