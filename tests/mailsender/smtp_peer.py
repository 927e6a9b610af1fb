#!/usr/bin/python3
"""A real SMTP server for the mail sender's tests (aiosmtpd).

Listens on 127.0.0.1 (a free port, printed as "PORT <n>"), with STARTTLS
required (or implicit TLS) and AUTH LOGIN after TLS. Each accepted message is
stored raw (NNN.eml) and decoded by Python's email package (NNN.json). Events
are printed one per line: STARTTLS, AUTH-OK, AUTH-FAIL, DATA-HELD, ACCEPTED n,
REFUSED-DATA. Reads "release 250" / "release 451" from stdin for a held DATA
reply. Exits by itself after --time-limit seconds.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

p = argparse.ArgumentParser()
p.add_argument("--dir", required=True)
p.add_argument("--cert", required=True)
p.add_argument("--key", required=True)
p.add_argument("--user", default="sender@example.com")
p.add_argument("--password", default="secret")
p.add_argument("--implicit", action="store_true")
p.add_argument("--refuse-data", type=int, default=0)
p.add_argument("--refuse-rcpt", action="append", default=[])
p.add_argument("--hold-data", action="store_true")
p.add_argument("--port", type=int, default=0)
p.add_argument("--time-limit", type=float, default=60)
args = p.parse_args()


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Handler:
    def __init__(self, loop):
        self.loop = loop
        self.count = 0
        self.refused = 0
        self.release = None

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in args.refuse_rcpt:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refused < args.refuse_data:
            self.refused += 1
            say("REFUSED-DATA")
            return "451 4.3.0 Try again later"
        if args.hold_data and self.release is None:
            self.release = self.loop.create_future()
            say("DATA-HELD")
            reply = await self.release
            if reply != "250":
                say("REFUSED-DATA")
                return "451 4.3.0 Held and refused"
        self.count += 1
        n = self.count
        raw = envelope.original_content or envelope.content
        with open(os.path.join(args.dir, "%03d.eml" % n), "wb") as f:
            f.write(raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        out = {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
               "headers": {}, "body": None, "body_cte": None, "attachments": []}
        for k, v in msg.items():
            out["headers"].setdefault(k, []).append(str(v))
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                out["attachments"].append({
                    "filename": part.get_filename(),
                    "content_type": part.get_content_type(),
                    "cte": part.get("Content-Transfer-Encoding"),
                    "data": base64.b64encode(part.get_payload(decode=True)).decode()})
            elif part.get_content_type() == "text/plain" and out["body"] is None:
                out["body"] = part.get_content()
                out["body_cte"] = part.get("Content-Transfer-Encoding")
                out["body_charset"] = part.get_content_charset()
        with open(os.path.join(args.dir, "%03d.json" % n), "w") as f:
            json.dump(out, f)
        say("ACCEPTED %d" % n)
        return "250 2.0.0 Message accepted for delivery"


class Server(SMTP):
    async def smtp_STARTTLS(self, arg):
        say("STARTTLS")
        return await super().smtp_STARTTLS(arg)


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
          and auth_data.password.decode() == args.password)
    say("AUTH-OK" if ok else "AUTH-FAIL")
    return AuthResult(success=ok, handled=False)


async def main():
    loop = asyncio.get_running_loop()
    handler = Handler(loop)
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(args.cert, args.key)
    if args.implicit:
        factory = lambda: Server(handler, authenticator=authenticator, auth_require_tls=False,
                                 auth_required=True, hostname="peer.test")
        server = await loop.create_server(factory, "127.0.0.1", args.port, ssl=ctx)
    else:
        factory = lambda: Server(handler, tls_context=ctx, require_starttls=True, authenticator=authenticator,
                                 auth_required=True, auth_require_tls=True, hostname="peer.test")
        server = await loop.create_server(factory, "127.0.0.1", args.port)

    def stdin_reader():
        for line in sys.stdin:
            parts = line.split()
            if len(parts) == 2 and parts[0] == "release":
                def go(code=parts[1]):
                    if handler.release is None:
                        handler.release = loop.create_future()
                    if not handler.release.done():
                        handler.release.set_result(code)
                loop.call_soon_threadsafe(go)

    threading.Thread(target=stdin_reader, daemon=True).start()
    say("PORT %d" % server.sockets[0].getsockname()[1])
    await asyncio.sleep(args.time_limit)
    server.close()


asyncio.run(main())
