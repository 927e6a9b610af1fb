#!/usr/bin/env python3
"""An HTTPS SMS gateway for tests.

usage: https_peer.py <cert.pem> <key.pem> <log> [time-limit-seconds]

Prints the port it listens on (127.0.0.1), then serves GET requests: each
request line and its headers are appended to <log> as one line
"<path?query>|<Accept>|<User-Agent>". The answer is set through stdin,
one line "<status> <body>" (default "200 result=OK"). Stops when stdin
closes and after the time limit.
"""
import http.server, os, ssl, sys, threading, time

cert, key, log_path = sys.argv[1:4]
limit = float(sys.argv[4]) if len(sys.argv) > 4 else 60.0
answer = [200, b"result=OK"]

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log_path, "a") as log:
            log.write("%s|%s|%s\n" % (self.path, self.headers.get("Accept"), self.headers.get("User-Agent")))
        status, body = answer
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
server.socket = ctx.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)

def stdin_loop():
    for line in sys.stdin:
        parts = line.strip().split(" ", 1)
        if parts and parts[0]:
            answer[0] = int(parts[0])
            answer[1] = (parts[1] if len(parts) > 1 else "").encode()
        print("ack", flush=True)
    os._exit(0)

threading.Thread(target=stdin_loop, daemon=True).start()
time.sleep(limit)
os._exit(0)
