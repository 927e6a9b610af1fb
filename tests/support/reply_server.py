#!/usr/bin/env python3
"""A web server for download tests that answers badly on purpose.

usage: reply_server.py <root> [<cert.pem> <key.pem>]

Prints the port it listens on (127.0.0.1; HTTPS when a certificate is
given), then serves GET and HEAD requests and logs each request line to
stderr as http.server does. The file name of the path chooses the answer:

  garbage*     200 with bytes that are neither XML nor a picture
  truncated*   announces 100 000 bytes, sends a few, closes the connection
  oversized*   streams 64 MiB
  slow*        sends the headers, then nothing for a minute
  missing*     404
  redirect     302 to the address in the query after "to="
  /loop/...    an HTML listing of hostile links that links to itself
                 ("deeper/" always leads one level further)
  /plain/      a listing sent as text/plain

Anything else is a file of <root>. Stops when stdin closes.
"""
import http.server, os, ssl, sys, threading, time, urllib.parse

root = sys.argv[1]

LOOP = b"""<html><body><h1>Index</h1>
<a href="deeper/">deeper/</a>
<a href="./">this folder</a>
<a href="..\\..\\escape.png">backslash</a>
<a href="..%5c..%5cescape.png">encoded backslash</a>
<a href="%2e%2e/escape.png">encoded dots</a>
<a href="/escape.png">absolute path</a>
<a href="http://127.0.0.1:1/escape.png">other port</a>
<a href="file:///tmp/escape.png">file</a>
<a href="x.gg.jp">no picture</a>
<a href="ok.png">ok.png</a>
<script>document.write('<a href="script.png">s</a>')</script>
</body></html>"""


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def answer(self, status, body, ctype="text/html", length=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def special(self):
        url = urllib.parse.urlsplit(self.path)
        name = url.path.rsplit("/", 1)[-1]
        if url.path.startswith("/loop/"):
            if name == "ok.png":
                with open(os.path.join(root, "ok.png"), "rb") as f:
                    self.answer(200, f.read(), "image/png")
            else:
                self.answer(200, LOOP)
        elif url.path.startswith("/plain/"):
            self.answer(200, b'<a href="ok.png">ok.png</a>', "text/plain")
        elif name.startswith("garbage"):
            self.answer(200, b"\x00\xff<<garbage>>" * 50, "text/xml")
        elif name.startswith("truncated"):
            self.answer(200, b"<?xml version='1.0'?><rss><channel>", "text/xml", 100000)
            self.close_connection = True
        elif name.startswith("oversized"):
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.end_headers()
            chunk = b"<a>" + b"x" * (1 << 20) + b"</a>"
            try:
                for _ in range(64):
                    self.wfile.write(chunk)
            except OSError:
                pass
            self.close_connection = True
        elif name.startswith("slow"):
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)
        elif name.startswith("missing"):
            self.answer(404, b"not here")
        elif name == "redirect":
            to = urllib.parse.parse_qs(url.query).get("to", [""])[0]
            self.send_response(302)
            self.send_header("Location", to)
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            return False
        return True

    def do_GET(self):
        if not self.special():
            super().do_GET()

    def do_HEAD(self):
        if not self.special():
            super().do_HEAD()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 3:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
for _ in sys.stdin:
    pass
os._exit(0)
