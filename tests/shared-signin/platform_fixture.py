#!/usr/bin/env python3
"""A local stand-in for the platform's sign-in endpoints, for the sign-in tests.

Three listeners on 127.0.0.1:
  - an HTTPS server for every host under telmi.test, answering by a script of rules;
  - a CONNECT proxy that routes telmi.test hosts to it (rogue.telmi.test to a server whose
    certificate no trusted CA signed), or, when told to, accepts a CONNECT and never answers
    ("hang") or drops it at once ("refuse");
  - a plain-HTTP control port: POST /script sets the rules and the proxy mode, GET /requests
    gives every request the HTTPS server received, POST /reset clears both.

A rule (JSON) answers one path, or one host and path ("other.telmi.test/api/..."):
  status, body, headers ({name: value}), head_delay and body_delay (seconds before the head
  and between head and body), silent (read the request, never answer).
"""
import argparse
import json
import select
import socket
import socketserver
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STATE_LOCK = threading.Lock()
STATE = {"rules": {}, "proxy": "normal", "requests": []}


def hold_until_closed(sock):
    """Keeps a connection open, unanswered, until the peer goes away."""
    sock.settimeout(1.0)
    while True:
        try:
            if not sock.recv(4096):
                return
        except socket.timeout:
            continue
        except OSError:
            return


class PlatformHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        host = (self.headers.get("Host") or "").split(":")[0]
        with STATE_LOCK:
            STATE["requests"].append({
                "host": host, "method": self.command, "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": body.decode("utf-8", "replace"),
            })
            rule = STATE["rules"].get(host + self.path) or STATE["rules"].get(self.path)
        if rule is None:
            rule = {"status": 404, "body": "{}"}
        if rule.get("silent"):
            hold_until_closed(self.connection)
            self.close_connection = True
            return
        time.sleep(rule.get("head_delay", 0))
        payload = rule.get("body", "").encode("utf-8")
        self.send_response(rule.get("status", 200))
        for name, value in rule.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.flush()
        if rule.get("body_delay"):
            time.sleep(rule["body_delay"])
        try:
            self.wfile.write(payload)
            self.wfile.flush()
        except OSError:
            pass

    do_GET = do_POST


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, cert, key):
        super().__init__(("127.0.0.1", 0), PlatformHandler)
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(cert, key)

    def get_request(self):
        sock, addr = self.socket.accept()
        # The handshake runs in the handler's thread, so a slow client holds up nobody else.
        return self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=True), addr

    def handle_error(self, request, client_address):
        pass


class ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.request.recv(4096)
            if not chunk:
                return
            head += chunk
        first = head.split(b"\r\n", 1)[0].decode("latin-1").split()
        if len(first) < 2 or first[0] != "CONNECT":
            self.request.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host = first[1].rsplit(":", 1)[0]
        if not (host == "telmi.test" or host.endswith(".telmi.test")):
            self.request.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return
        with STATE_LOCK:
            mode = STATE["proxy"]
        if mode == "hang":
            hold_until_closed(self.request)
            return
        if mode == "refuse":
            return
        port = self.server.rogue_port if host == "rogue.telmi.test" else self.server.tls_port
        upstream = socket.create_connection(("127.0.0.1", port))
        self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        pair = [self.request, upstream]
        try:
            while True:
                readable, _, _ = select.select(pair, [], [], 60)
                if not readable:
                    return
                for sock in readable:
                    data = sock.recv(65536)
                    if not data:
                        return
                    (upstream if sock is self.request else self.request).sendall(data)
        except OSError:
            return
        finally:
            upstream.close()


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class ControlHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, payload):
        data = json.dumps(payload).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        with STATE_LOCK:
            self.reply(STATE["requests"])

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = json.loads(self.rfile.read(length) or b"{}")
        with STATE_LOCK:
            if self.path == "/reset":
                STATE.update(rules={}, proxy="normal", requests=[])
            elif self.path == "/script":
                STATE["rules"] = body.get("rules", {})
                STATE["proxy"] = body.get("proxy", "normal")
        self.reply({"ok": True})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--rogue-cert", required=True)
    parser.add_argument("--rogue-key", required=True)
    parser.add_argument("--ports", required=True)
    args = parser.parse_args()

    platform = TlsServer(args.cert, args.key)
    rogue = TlsServer(args.rogue_cert, args.rogue_key)
    proxy = ProxyServer(("127.0.0.1", 0), ProxyHandler)
    proxy.tls_port = platform.server_address[1]
    proxy.rogue_port = rogue.server_address[1]
    control = ThreadingHTTPServer(("127.0.0.1", 0), ControlHandler)
    control.daemon_threads = True
    for server in (platform, rogue, proxy):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(args.ports + ".tmp", "w") as out:
        out.write(f"{proxy.server_address[1]} {control.server_address[1]}\n")
    import os
    os.replace(args.ports + ".tmp", args.ports)
    control.serve_forever()


if __name__ == "__main__":
    main()
