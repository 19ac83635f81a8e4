#!/usr/bin/env python3
"""The test platform: a small stand-in for the Telmi web platform, reachable only through its
own proxy.

    platform.py --state DIR

Makes a test CA and a server certificate in DIR (openssl), then serves, on 127.0.0.1:

  tls      HTTPS for app.telmi.test, play.telmi.test, other.telmi.test, telmi.test and
           foreign.test (chosen by the Host header; one certificate carries them all)
  http     plain HTTP for the same hosts, and at the same time the proxy: CONNECT tunnels
           to the tls listener, absolute-form requests (http_proxy) are answered directly
  control  the runner's control API under /__control/ (never reachable through the proxy)

and writes DIR/platform.json with the ports and the CA path once everything listens. Pages
POST their findings to /__report on their own origin; the runner reads them back from
/__control/reports (and DIR/reports.jsonl). Every request is logged (/__control/log).

Control API (JSON bodies):
  POST /__control/reset                       forget scripts, pages, log, reports, sign-in state
  POST /__control/script   {host, path, method, status, headers, body | json, delay_head,
                            delay_body, trickle: {bytes, interval}, hang: "head"|"body",
                            raw, close, times}    script the answers of one path of one host
  POST /__control/connect  {host, mode: "hang"|"refuse"|"close"|"untrusted", times}
                                              script what the proxy does with a CONNECT
  POST /__control/page     {host, path, body, content_type, status, headers}
  POST /__control/signin/seed {user_id}       a valid refresh token for that user
  GET  /__control/signin                      the sign-in state
  GET  /__control/log?since=N, /__control/reports?since=N
"""
import os
import sys

# Run as a script, this file's folder heads the module path, and this file would stand in for
# the standard library's platform module; it goes last instead.
sys.path = [p for p in sys.path if os.path.abspath(p or ".") != os.path.dirname(os.path.abspath(__file__))] + \
    [os.path.dirname(os.path.abspath(__file__))]

import argparse  # noqa: E402
import base64
import http.server
import json
import secrets
import select
import socket
import socketserver
import ssl
import subprocess
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")
TEST_HOSTS = ("app.telmi.test", "play.telmi.test", "other.telmi.test", "telmi.test", "foreign.test")
SAN = ["app.telmi.test", "play.telmi.test", "other.telmi.test", "telmi.test", "*.telmi.test",
       "foreign.test", "*.foreign.test"]
LAUNCHER_ENTRIES = ("/", "/index.html", "/index.htm", "/home")
SIGNIN_PATHS = ("/api/auth/refresh", "/api/auth/logout", "/api/sso/client-session", "/api/sso/ticket")
HANG_LIMIT_S = 600


def is_test_host(host):
    return host in TEST_HOSTS or host.endswith(".telmi.test") or host.endswith(".foreign.test")


def split_host(hostport):
    """'Example.test:8443' -> ('example.test', 8443); a bare host keeps port None."""
    hostport = (hostport or "").strip()
    if hostport.startswith("["):
        end = hostport.find("]")
        host, rest = hostport[1:end], hostport[end + 1:]
        port = int(rest[1:]) if rest.startswith(":") and rest[1:].isdigit() else None
        return host.lower(), port
    host, sep, port = hostport.rpartition(":")
    if sep and port.isdigit():
        return host.lower().rstrip("."), int(port)
    return hostport.lower().rstrip("."), None


# ----------------------------------------------------------------------------- certificates

def make_certificates(state):
    """A CA, a server certificate it signs, and a self-signed one that nobody trusts."""
    d = os.path.join(state, "tls")
    os.makedirs(d, exist_ok=True)
    ca, server, untrusted = (os.path.join(d, n) for n in ("ca", "server", "untrusted"))
    if all(os.path.exists(p + ".pem") for p in (ca, server, untrusted)):
        return ca + ".pem", server, untrusted
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    san = "subjectAltName=" + ",".join("DNS:" + n for n in SAN)

    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    run("req", "-x509", *ec, "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "30",
        "-subj", "/CN=Orlenda end-to-end test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign",
        "-addext", "subjectKeyIdentifier=hash")
    with open(server + ".ext", "w") as f:
        f.write(san + "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\nsubjectKeyIdentifier=hash\n"
                "authorityKeyIdentifier=keyid,issuer\n")
    run("req", *ec, "-keyout", server + ".key", "-out", server + ".csr", "-subj", "/CN=app.telmi.test")
    run("x509", "-req", "-in", server + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
        "-set_serial", str(secrets.randbits(63)), "-days", "30", "-out", server + ".pem",
        "-extfile", server + ".ext")
    run("req", "-x509", *ec, "-keyout", untrusted + ".key", "-out", untrusted + ".pem", "-days", "30",
        "-subj", "/CN=app.telmi.test", "-addext", san)
    return ca + ".pem", server, untrusted


def server_context(base):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(base + ".pem", base + ".key")
    ctx.set_alpn_protocols(["http/1.1"])
    return ctx


# ----------------------------------------------------------------------------- shared state

class State:
    def __init__(self, state_dir):
        self.lock = threading.Lock()
        self.dir = state_dir
        self.reports_file = os.path.join(state_dir, "reports.jsonl")
        self.release = threading.Event()
        self.clear()

    def clear(self):
        with self.lock:
            self.release.set()  # let every hanging answer go
            self.release = threading.Event()
            self.log, self.reports = [], []
            self.scripts, self.connects, self.pages = [], [], {}
            self.refresh_tokens, self.access_tokens, self.tickets = {}, {}, {}
            self.used_tickets = set()
            open(self.reports_file, "w").close()

    def add_log(self, entry):
        with self.lock:
            entry["seq"] = len(self.log)
            entry["t_ns"] = time.monotonic_ns()
            self.log.append(entry)

    def add_report(self, entry):
        with self.lock:
            entry["seq"] = len(self.reports)
            self.reports.append(entry)
            with open(self.reports_file, "a") as f:
                f.write(json.dumps(entry) + "\n")

    @staticmethod
    def _take(rules, match):
        """The first rule that matches and has uses left; a rule with `times` is used up."""
        for rule in rules:
            if rule.get("times", -1) != 0 and match(rule):
                if rule.get("times", -1) > 0:
                    rule["times"] -= 1
                return rule
        return None

    def take_script(self, host, method, path):
        def match(rule):
            want = rule.get("path", "")
            path_ok = path.startswith(want[:-1]) if want.endswith("*") else path == want
            return (rule.get("host", "app.telmi.test") == host and path_ok
                    and rule.get("method", method).upper() == method)
        with self.lock:
            return self._take(self.scripts, match)

    def take_connect(self, host):
        with self.lock:
            return self._take(self.connects, lambda r: r.get("host", "app.telmi.test") == host)

    # The platform's sign-in service, kept just real enough: refresh tokens rotate, tickets are
    # good for one redemption, sign-out everywhere revokes every token of the user.
    def _issue(self, user_id):
        access, refresh = "at-" + secrets.token_urlsafe(24), "rt-" + secrets.token_urlsafe(24)
        self.access_tokens[access] = user_id
        self.refresh_tokens[refresh] = user_id
        return access, refresh

    def seed(self, user_id):
        with self.lock:
            access, refresh = self._issue(user_id)
            return {"user_id": user_id, "token": access, "refreshToken": refresh}

    def refresh(self, token):
        with self.lock:
            user = self.refresh_tokens.pop(token, None)
            return None if user is None else self._issue(user)

    def mint(self, access):
        with self.lock:
            user = self.access_tokens.get(access)
            if user is None:
                return None
            ticket = "tk-" + secrets.token_hex(16)
            self.tickets[ticket] = user
            return ticket

    def redeem(self, ticket):
        with self.lock:
            user = self.tickets.pop(ticket, None)
            if user is None:
                return None
            self.used_tickets.add(ticket)
            return (user, *self._issue(user))

    def logout(self, refresh):
        with self.lock:
            user = self.refresh_tokens.get(refresh)
            if user is None:
                return False
            for table in (self.refresh_tokens, self.access_tokens, self.tickets):
                for k in [k for k, v in table.items() if v == user]:
                    del table[k]
            return True

    def signin_view(self):
        with self.lock:
            return {"refresh_tokens": dict(self.refresh_tokens), "access_tokens": dict(self.access_tokens),
                    "tickets": dict(self.tickets), "used_tickets": sorted(self.used_tickets)}


STATE = None
PORTS = {}


# ----------------------------------------------------------------------------- request handling

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TelmiTestPlatform/1"
    listener = "?"

    def log_message(self, *args):
        pass

    # -- plumbing

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            out = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline().strip():
                        pass
                    return out
                out += self.rfile.read(size)
                self.rfile.readline()
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n > 0 else b""

    def send(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        names = {k.lower() for k, _ in headers}
        if "content-type" not in names and (body or status not in (204, 304)):
            self.send_header("Content-Type", content_type)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_json(self, status, value, headers=()):
        self.send(status, json.dumps(value), "application/json", headers)

    def target(self):
        """(scheme, host, port, path, query) of this request, whichever form it came in."""
        if self.path.startswith(("http://", "https://")):
            u = urllib.parse.urlsplit(self.path)
            host, port = split_host(u.netloc)
            return u.scheme, host, port, u.path or "/", u.query
        path, _, query = self.path.partition("?")
        host, port = split_host(self.headers.get("Host", ""))
        return ("https" if self.listener == "tls" else "http"), host, port, path or "/", query

    def handle_one(self):
        scheme, host, port, path, query = self.target()
        body = self.read_body()
        try:
            text = body.decode()
        except UnicodeDecodeError:
            text = None
        STATE.add_log({"listener": self.listener, "scheme": scheme, "method": self.command, "host": host,
                       "port": port, "path": path, "query": query, "headers": list(self.headers.items()),
                       "body": text, "body_b64": None if text is not None else base64.b64encode(body).decode(),
                       "client": self.client_address[0]})
        if self.listener == "control":
            return self.control(path, query, body)
        if not is_test_host(host):
            return self.send(502, "not a host of the test platform: %s\n" % host)
        script = STATE.take_script(host, self.command, path)
        if script:
            return self.scripted(script)
        return self.serve(scheme, host, path, query, body)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = handle_one

    def do_OPTIONS(self):
        self.read_body()
        self.send(204, headers=[("Access-Control-Allow-Origin", self.headers.get("Origin") or "*"),
                                ("Access-Control-Allow-Methods", "GET, POST, OPTIONS"),
                                ("Access-Control-Allow-Headers", "*")])

    def do_CONNECT(self):
        host, port = split_host(self.path)
        rule = STATE.take_connect(host) if is_test_host(host) else None
        mode = rule.get("mode") if rule else None
        STATE.add_log({"listener": self.listener, "scheme": "connect", "method": "CONNECT", "host": host,
                       "port": port, "path": "", "query": "", "headers": list(self.headers.items()),
                       "body": "", "body_b64": None, "client": self.client_address[0], "mode": mode})
        self.close_connection = True
        if self.listener != "http" or not is_test_host(host):
            return self.send(502, "this proxy reaches only the test platform\n")
        if mode == "refuse":
            return self.send(502, "refused by script\n")
        if mode == "close":
            return
        if mode == "hang":
            STATE.release.wait(HANG_LIMIT_S)
            return
        dest = PORTS["untrusted"] if mode == "untrusted" else PORTS["http"] if port == 80 else PORTS["tls"]
        upstream = socket.create_connection(("127.0.0.1", dest))
        self.wfile.write(b"HTTP/1.1 200 Connection Established\r\n\r\n")
        self.wfile.flush()
        relay(self.connection, upstream)

    # -- answers

    def scripted(self, s):
        self.close_connection = True
        if s.get("close"):
            return
        if "raw" in s:
            self.wfile.write(s["raw"].encode("latin-1", "replace") if isinstance(s["raw"], str) else s["raw"])
            return
        if s.get("hang") == "head":
            STATE.release.wait(HANG_LIMIT_S)
            return
        body = json.dumps(s["json"]) if "json" in s else s.get("body", "")
        body = body.encode() if isinstance(body, str) else body
        time.sleep(s.get("delay_head", 0))
        self.send_response(s.get("status", 200))
        headers = s.get("headers", {})
        if not any(k.lower() == "content-type" for k in headers):
            self.send_header("Content-Type", "application/json" if "json" in s else "text/plain; charset=utf-8")
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        if s.get("hang") == "body":
            STATE.release.wait(HANG_LIMIT_S)
            return
        time.sleep(s.get("delay_body", 0))
        trickle = s.get("trickle")
        if not trickle:
            self.wfile.write(body)
            return
        step, pause = max(1, int(trickle.get("bytes", 1))), float(trickle.get("interval", 1))
        for i in range(0, len(body), step):
            self.wfile.write(body[i:i + step])
            self.wfile.flush()
            if i + step < len(body):
                time.sleep(pause)

    def serve(self, scheme, host, path, query, body):
        if path == "/__report" and self.command == "POST":
            try:
                value = json.loads(body or b"null")
            except ValueError:
                value = {"unparsed": body.decode("utf-8", "replace")}
            STATE.add_report({"t_ns": time.monotonic_ns(), "scheme": scheme, "host": host,
                              "referer": self.headers.get("Referer"), "origin": self.headers.get("Origin"),
                              "report": value})
            return self.send(204, headers=[("Access-Control-Allow-Origin", self.headers.get("Origin") or "*")])
        page = STATE.pages.get((host, path))
        if page:
            headers = list(page.get("headers", {}).items())
            return self.send(page.get("status", 200), page.get("body", ""),
                             page.get("content_type", "text/html; charset=utf-8"), headers)
        if path == "/__e2e.js":
            return self.send_file("e2e.js", "text/javascript; charset=utf-8")
        if path in SIGNIN_PATHS:
            return self.signin(path, body)
        if path == "/api/sso/session":
            return self.sso_session(query)
        if path.startswith("/app/"):
            name = path[len("/app/"):].split("/")[0]
            own = name + ".html"
            return self.send_file(own if os.path.isfile(os.path.join(PAGES, own)) else "panel.html")
        if path in LAUNCHER_ENTRIES:
            return self.send_file("launcher.html")
        return self.send(404, "no such page: %s%s\n" % (host, path))

    def send_file(self, name, content_type="text/html; charset=utf-8"):
        with open(os.path.join(PAGES, name), "rb") as f:
            return self.send(200, f.read(), content_type)

    def signin(self, path, body):
        if self.command != "POST":
            return self.send(405, "POST only\n")
        try:
            req = json.loads(body)
            assert isinstance(req, dict)
        except (ValueError, AssertionError):
            return self.send_json(400, {"error": "body is not a JSON object"})
        if path == "/api/auth/refresh":
            pair = STATE.refresh(req.get("refreshToken"))
            if not pair:
                return self.send_json(401, {"error": "invalid refresh token"})
            return self.send_json(200, {"token": pair[0], "refreshToken": pair[1]})
        if path == "/api/sso/ticket":
            auth = self.headers.get("Authorization", "")
            ticket = STATE.mint(auth[len("Bearer "):]) if auth.startswith("Bearer ") else None
            if not ticket:
                return self.send_json(401, {"error": "invalid access token"})
            if req.get("panel") != "fenu-desktop":
                return self.send_json(400, {"error": "unknown panel"})
            return self.send_json(200, {"ticket": ticket})
        if path == "/api/sso/client-session":
            got = STATE.redeem(req.get("ticket"))
            if not got:
                return self.send_json(401, {"error": "invalid ticket"})
            return self.send_json(200, {"user": {"id": got[0]}, "token": got[1], "refreshToken": got[2]})
        ok = req.get("everywhere") is True and STATE.logout(req.get("refreshToken"))
        return self.send_json(200 if ok else 401, {"ok": bool(ok)})

    def sso_session(self, query):
        q = urllib.parse.parse_qs(query)
        ticket, nxt = q.get("ticket", [""])[0], q.get("next", ["/"])[0]
        got = STATE.redeem(ticket)
        if not got:
            return self.send_file("sso-invalid.html")
        if not nxt.startswith("/") or nxt.startswith("//"):
            nxt = "/"
        return self.send(302, "", headers=[("Location", nxt),
                                           ("Set-Cookie", "tl_sso=%s; Path=/; Secure; Max-Age=3600" % got[0])])

    # -- the runner's side

    def control(self, path, query, body):
        q = urllib.parse.parse_qs(query)
        since = int(q.get("since", ["0"])[0])
        try:
            req = json.loads(body) if body else {}
        except ValueError:
            return self.send_json(400, {"error": "body is not JSON"})
        if path == "/__control/health":
            return self.send_json(200, {"ok": True, "ports": PORTS})
        if path == "/__control/log":
            with STATE.lock:
                return self.send_json(200, {"next": len(STATE.log), "entries": STATE.log[since:]})
        if path == "/__control/reports":
            with STATE.lock:
                return self.send_json(200, {"next": len(STATE.reports), "entries": STATE.reports[since:]})
        if path == "/__control/signin":
            return self.send_json(200, STATE.signin_view())
        if self.command != "POST":
            return self.send_json(405, {"error": "POST only"})
        if path == "/__control/reset":
            STATE.clear()
            return self.send_json(200, {"ok": True})
        if path == "/__control/script":
            if "path" not in req:
                return self.send_json(400, {"error": "a script needs a path"})
            with STATE.lock:
                STATE.scripts.append(req)
            return self.send_json(200, {"ok": True})
        if path == "/__control/connect":
            with STATE.lock:
                STATE.connects.append(req)
            return self.send_json(200, {"ok": True})
        if path == "/__control/page":
            with STATE.lock:
                STATE.pages[(req.get("host", "app.telmi.test"), req["path"])] = req
            return self.send_json(200, {"ok": True})
        if path == "/__control/signin/seed":
            return self.send_json(200, STATE.seed(req.get("user_id", "user-1")))
        return self.send_json(404, {"error": "unknown control path"})


def relay(a, b):
    """Copies bytes both ways until either side closes."""
    try:
        socks = [a, b]
        while True:
            ready, _, _ = select.select(socks, [], [], HANG_LIMIT_S)
            if not ready:
                return
            for s in ready:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        return
    finally:
        b.close()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, listener, tls=None):
        self.tls = tls
        handler = type("Handler_" + listener, (Handler,), {"listener": listener})
        super().__init__(("127.0.0.1", 0), handler)

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so one stalled client cannot hold
        # up the listener.
        if self.tls:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError, TimeoutError)):
            super().handle_error(request, client_address)


def main():
    global STATE
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--state", required=True, help="folder for the certificates, platform.json, reports.jsonl")
    ap.add_argument("--exit-with-stdin", action="store_true",
                    help="end when standard input closes (the starter's pipe: so the platform never outlives it)")
    a = ap.parse_args()
    os.makedirs(a.state, exist_ok=True)
    ca, server_base, untrusted_base = make_certificates(a.state)
    STATE = State(a.state)
    servers = {"tls": Server("tls", server_context(server_base)),
               "untrusted": Server("untrusted", server_context(untrusted_base)),
               "http": Server("http"), "control": Server("control")}
    for name, srv in servers.items():
        PORTS[name] = srv.server_address[1]
        threading.Thread(target=srv.serve_forever, name=name, daemon=True).start()
    info = {"pid": os.getpid(), "ca": ca, "ports": PORTS, "proxy": "127.0.0.1:%d" % PORTS["http"],
            "control": "http://127.0.0.1:%d" % PORTS["control"], "reports": STATE.reports_file}
    tmp = os.path.join(a.state, "platform.json.tmp")
    with open(tmp, "w") as f:
        json.dump(info, f, indent=1)
    os.replace(tmp, os.path.join(a.state, "platform.json"))
    print(json.dumps(info), flush=True)
    try:
        if a.exit_with_stdin:
            while sys.stdin.buffer.read(65536):
                pass
        else:
            threading.Event().wait()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
