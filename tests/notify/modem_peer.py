#!/usr/bin/env python3
"""A GSM modem on a pty, written from ITU-T V.250 and 3GPP TS 27.007/27.005.

usage: modem_peer.py <device> <received-log> [time-limit-seconds]

Every byte received from the device is appended to <received-log>.
The test drives the modem through stdin, one word per line:
  ring <number>|ring -     RING with +CLIP (withheld number for "-")
  sms <sender> <text>      +CMT delivery (text mode, +CNMI=2,2)
  answer | busy | noanswer the callee's reaction to a pending ATD
  hangup                   the remote party hangs up (NO CARRIER)
  silent | talk            stop / resume answering
  slow <ms>                delay every answer
  allow <command>          accept a vendor command (e.g. +QAUDCH)
  fail <command>           answer ERROR to a command (e.g. +CSCS)
  answer <command> <code>  answer a command with another result code
  cmserror                 refuse the next SMS with +CMS ERROR: 500
  close                    close the line and exit
The peer stops when stdin closes and after the time limit.
"""
import os, select, sys, time

dev, log_path = sys.argv[1], sys.argv[2]
limit = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
fd = os.open(dev, os.O_RDWR | os.O_NOCTTY)
log = open(log_path, "ab", buffering=0)
deadline = time.monotonic() + limit
sys.stdout.write("ready\n")
sys.stdout.flush()

echo = True
silent = False
delay = 0.0
allowed = set()
failing = set()
answers = {}         # command prefix -> result code given instead of the usual one
cms_error = False
dialing = False
in_call = False
sms_text = None      # bytes of a message being typed after "> "
line = b""
mr = 0
pending = []         # (due time, bytes)

def send(data, now=None):
    due = (now or time.monotonic()) + delay
    pending.append((due, data))

def result(code):
    send(b"\r\n" + code + b"\r\n")

def command(cmd):
    global echo, dialing, in_call, sms_text
    up = cmd.upper()
    if not up.startswith(b"AT"):
        return
    body = up[2:]
    if body == b"":
        return result(b"OK")
    if body in (b"E0", b"E1"):
        echo = body == b"E1"
        return result(b"OK")
    for f in failing:
        if body.startswith(f):
            return result(b"ERROR")
    for prefix, code in answers.items():
        if body.startswith(prefix):
            return result(code)
    if body.startswith(b"D"):
        dialing = True          # the answer comes when the test says so
        return
    if body == b"A":
        in_call = True
        return result(b"OK")
    if body in (b"H", b"H0"):
        in_call = False
        return result(b"OK")
    if body.startswith(b"+CMGS="):
        sms_text = b""
        return send(b"\r\n> ")
    known = (b"+CLIP=", b"+CMGF=", b"+CNMI=", b"+COLP=", b"+CSCS=")
    if body.startswith(known) or any(body.startswith(a) for a in allowed):
        return result(b"OK")
    result(b"ERROR")

last_cr = False

def received(data):
    global line, sms_text, dialing, mr, cms_error, last_cr
    log.write(data)
    if silent:
        return
    for b in data:
        c = bytes([b])
        after_cr, last_cr = last_cr, b == 0x0D
        if dialing and b == 0x0A and after_cr:
            continue            # the line feed of the dial command's own end
        if dialing:
            # Any character aborts a call being set up.
            dialing = False
            result(b"NO CARRIER")
            continue
        if sms_text is not None:
            if echo:
                send(c)
            if b == 0x1A:
                sms_text = None
                if cms_error:
                    cms_error = False
                    result(b"+CMS ERROR: 500")
                else:
                    mr += 1
                    send(b"\r\n+CMGS: %d\r\n" % mr)
                    result(b"OK")
            elif b == 0x1B:
                sms_text = None
                result(b"OK")
            else:
                sms_text += c
            continue
        if echo:
            send(c)
        if b == 0x0D:
            cmd, line = line.strip(), b""
            command(cmd)
        elif b != 0x0A:
            line += c

def control(words):
    global silent, delay, cms_error, dialing, in_call
    if not words:
        return
    w = words[0]
    if w == "ring":
        number = "" if len(words) < 2 or words[1] == "-" else words[1]
        send(b"\r\nRING\r\n\r\n+CLIP: \"%s\",145\r\n" % number.encode())
    elif w == "sms":
        send(b"\r\n+CMT: \"%s\",,\"26/12/17,10:00:00+04\"\r\n%s\r\n" % (words[1].encode(), " ".join(words[2:]).encode("utf-8")))
    elif w in ("answer", "busy", "noanswer") and dialing:
        dialing = False
        in_call = w == "answer"
        result({"answer": b"OK", "busy": b"BUSY", "noanswer": b"NO ANSWER"}[w])
    elif w == "hangup":
        in_call = False
        result(b"NO CARRIER")
    elif w == "silent":
        silent = True
    elif w == "talk":
        silent = False
    elif w == "slow":
        delay = int(words[1]) / 1000.0
    elif w == "allow":
        allowed.add(words[1].encode())
    elif w == "fail":
        failing.add(words[1].encode())
    elif w == "answer" and len(words) > 2:
        answers[words[1].encode()] = " ".join(words[2:]).encode()
    elif w == "cmserror":
        cms_error = True
    elif w == "close":
        os.close(fd)
        sys.exit(0)

stdin_buf = b""
while time.monotonic() < deadline:
    now = time.monotonic()
    while pending and pending[0][0] <= now:
        os.write(fd, pending.pop(0)[1])
    timeout = 0.01 if pending else 0.2
    r, _, _ = select.select([fd, sys.stdin.fileno()], [], [], timeout)
    if fd in r:
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if data:
            received(data)
    if sys.stdin.fileno() in r:
        chunk = os.read(sys.stdin.fileno(), 4096)
        if not chunk:
            break
        stdin_buf += chunk
        while b"\n" in stdin_buf:
            l, stdin_buf = stdin_buf.split(b"\n", 1)
            control(l.decode("utf-8").split())
        sys.stdout.write("ack\n")
        sys.stdout.flush()
