#!/usr/bin/env python3
"""A GSM modem on a pty, written from ITU-T V.250 and 3GPP TS 27.007/27.005.

usage: modem_peer.py <device> <received-log> [time-limit-seconds]

Every byte received from the device is appended to <received-log>. A command
that arrives while another command's final result has not been sent yet is
noted in <received-log>.overlaps as "<command> before <earlier>" (a repeat of
the unanswered command itself is not noted). <received-log>.transcript has a
line "> <command>" for every command received and "< <result>" for every
final result written.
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
  confirm <ms>             delay the result of every SMS sent by <ms>
  hold | release           keep what is sent, then write it all at once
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
confirm_delay = 0.0
held = None          # bytes kept back while holding
awaiting = []        # commands whose final result has not been written yet
dialing = None       # the dial command whose result is pending
in_call = False
sms_text = None      # bytes of a message being typed after "> "
sms_cmd = None       # the AT+CMGS command it belongs to
line = b""
mr = 0
pending = []         # (due time, bytes, the command a final result ends)
overlaps = open(log_path + ".overlaps", "ab", buffering=0)
transcript = open(log_path + ".transcript", "ab", buffering=0)

def send(data, owner=None, extra=0.0):
    pending.append((time.monotonic() + delay + extra, data, owner))

def result(code, owner=None, extra=0.0):
    send(b"\r\n" + code + b"\r\n", owner, extra)

def command(cmd):
    global echo, dialing, in_call, sms_text, sms_cmd
    up = cmd.upper()
    if not up.startswith(b"AT"):
        return
    earlier = [a for a in awaiting if a != up]
    if earlier:
        overlaps.write(up + b" before " + earlier[0] + b"\n")
    awaiting.append(up)
    transcript.write(b"> " + up + b"\n")
    answer = lambda code: result(code, up)
    body = up[2:]
    if body == b"":
        return answer(b"OK")
    if body in (b"E0", b"E1"):
        echo = body == b"E1"
        return answer(b"OK")
    for f in failing:
        if body.startswith(f):
            return answer(b"ERROR")
    for prefix, code in answers.items():
        if body.startswith(prefix):
            return answer(code)
    if body.startswith(b"D"):
        dialing = up            # the answer comes when the test says so
        return
    if body == b"A":
        in_call = True
        return answer(b"OK")
    if body in (b"H", b"H0"):
        in_call = False
        return answer(b"OK")
    if body.startswith(b"+CMGS="):
        sms_text, sms_cmd = b"", up
        return send(b"\r\n> ")
    known = (b"+CLIP=", b"+CMGF=", b"+CNMI=", b"+COLP=", b"+CSCS=")
    if body.startswith(known) or any(body.startswith(a) for a in allowed):
        return answer(b"OK")
    answer(b"ERROR")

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
            result(b"NO CARRIER", dialing)
            dialing = None
            continue
        if sms_text is not None:
            if echo:
                send(c)
            if b == 0x1A:
                sms_text = None
                if cms_error:
                    cms_error = False
                    result(b"+CMS ERROR: 500", sms_cmd, confirm_delay)
                else:
                    mr += 1
                    send(b"\r\n+CMGS: %d\r\n" % mr, None, confirm_delay)
                    result(b"OK", sms_cmd, confirm_delay)
            elif b == 0x1B:
                sms_text = None
                result(b"OK", sms_cmd)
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
    global silent, delay, cms_error, dialing, in_call, confirm_delay, held
    if not words:
        return
    w = words[0]
    if w == "ring":
        number = "" if len(words) < 2 or words[1] == "-" else words[1]
        send(b"\r\nRING\r\n\r\n+CLIP: \"%s\",145\r\n" % number.encode())
    elif w == "sms":
        send(b"\r\n+CMT: \"%s\",,\"26/12/17,10:00:00+04\"\r\n%s\r\n" % (words[1].encode(), " ".join(words[2:]).encode("utf-8")))
    elif w in ("answer", "busy", "noanswer") and dialing:
        in_call = w == "answer"
        result({"answer": b"OK", "busy": b"BUSY", "noanswer": b"NO ANSWER"}[w], dialing)
        dialing = None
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
    elif w == "hold":
        held = b""
    elif w == "release":
        flush_pending(time.monotonic())
        os.write(fd, held or b"")
        held = None
    elif w == "confirm":
        confirm_delay = int(words[1]) / 1000.0
    elif w == "close":
        os.close(fd)
        sys.exit(0)

def flush_pending(now):
    global held
    while pending and pending[0][0] <= now:
        _, data, owner = pending.pop(0)
        if held is not None:
            held += data
        else:
            os.write(fd, data)
        if owner in awaiting:
            awaiting.remove(owner)
            transcript.write(b"< " + data.strip() + b"\n")

stdin_buf = b""
while time.monotonic() < deadline:
    now = time.monotonic()
    flush_pending(now)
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
