#!/usr/bin/python3
"""A local stand-in for the studio's version service, driven by files.

Usage: version_server.py DIR [--port N]

Makes two certificate authorities in DIR with the openssl command: a trusted
one (DIR/ca.pem, handed to the client under test) and an untrusted one. Then
listens on 127.0.0.1 with four servers and prints one JSON line:
  {"tls": port, "tls_other": port, "tls_untrusted": port, "plain": port,
   "ca": "DIR/ca.pem"}
"tls" and "tls_other" present a certificate for localhost and 127.0.0.1 from
the trusted authority, "tls_untrusted" the same names from the other one,
"plain" speaks HTTP without TLS. Every port is picked by the system, except
the "tls" one when --port N is given (for a client built with a fixed
address); the program fails if that port is taken.

A request for /t/<id>/... is answered as DIR/scripts/<id>.json says, and
recorded, before anything is answered, as one JSON line in DIR/log/<id>.jsonl
(port, method, path with query, headers). Once the answer's last byte has
been written, or the client went away first, one more line goes to
DIR/log/<id>.answered.jsonl (port, method, path, status, body size, body
bytes written, "complete"), so that a test can wait until the client holds
its answer instead of sleeping. Script members, all optional:
  status         int    (200)
  location       str    a Location header
  body_hex       str    the body, hex-encoded ("")
  content_length bool   send a Content-Length header (true); without one the
                        body ends when the connection closes
  head_delay     float  seconds to wait before the status line
  chunk          int    write the body this many bytes at a time (all at once)
  chunk_delay    float  seconds between two chunks
  stall_after    int    stop after this many body bytes ...
  stall          float  ... for this many seconds
The server ends when its standard input closes, so it never outlives the test.
"""
import argparse
import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

OPENSSL_CONFIG = """\
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[ca_ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server_ext]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""

ID_PATTERN = re.compile(r"^[A-Za-z0-9_.-]+$")


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_authority(directory, name, common_name, serial):
    """Creates NAME-ca.pem/key and a server certificate NAME-server.pem/key."""
    config = os.path.join(directory, "openssl.cnf")
    ca_key = os.path.join(directory, f"{name}-ca.key")
    ca_cert = os.path.join(directory, f"{name}-ca.pem")
    key = os.path.join(directory, f"{name}-server.key")
    csr = os.path.join(directory, f"{name}-server.csr")
    cert = os.path.join(directory, f"{name}-server.pem")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", "-config", config, "-extensions", "ca_ext", *ec,
            "-keyout", ca_key, "-out", ca_cert, "-days", "2", "-subj", f"/CN={common_name}")
    openssl("req", "-new", "-config", config, *ec, "-keyout", key, "-out", csr,
            "-subj", "/CN=localhost")
    openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key,
            "-set_serial", str(serial), "-days", "2", "-out", cert,
            "-extfile", config, "-extensions", "server_ext")
    return ca_cert, cert, key


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):  # keeps the test output clean
        pass

    def handle(self):
        self.answered = None
        try:
            super().handle()
        except (OSError, ssl.SSLError):
            pass  # the client gave up (time-outs, size cap): expected
        finally:
            if self.answered is not None:
                self.answered["complete"] = self.answered["bytes"] == self.answered["body"]
                self.server.write_log(self.answered["id"], "answered", self.answered)

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def do_HEAD(self):
        self.answer()

    def answer(self):
        directory = self.server.directory
        parts = urlsplit(self.path).path.split("/")
        test_id = parts[2] if len(parts) > 2 and parts[1] == "t" else ""
        if not ID_PATTERN.match(test_id):
            self.send_error(404)
            return
        record = {
            "port": self.server.server_address[1],
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
        }
        self.server.write_log(test_id, None, record)
        try:
            with open(os.path.join(directory, "scripts", test_id + ".json")) as f:
                script = json.load(f)
        except FileNotFoundError:
            self.send_error(404)
            return

        body = bytes.fromhex(script.get("body_hex", ""))
        status = script.get("status", 200)
        self.answered = {"id": test_id, "port": record["port"], "method": self.command, "path": self.path,
                         "status": status, "body": len(body), "bytes": 0}
        time.sleep(script.get("head_delay", 0))
        self.send_response(status)
        if "location" in script:
            self.send_header("Location", script["location"])
        if script.get("content_length", True):
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()

        stall_after = script.get("stall_after")
        if stall_after is not None:
            self.wfile.write(body[:stall_after])
            self.wfile.flush()
            self.answered["bytes"] += len(body[:stall_after])
            time.sleep(script.get("stall", 0))
            body = body[stall_after:]
        chunk = script.get("chunk") or max(len(body), 1)
        for start in range(0, len(body), chunk):
            if start:
                time.sleep(script.get("chunk_delay", 0))
            self.wfile.write(body[start:start + chunk])
            self.wfile.flush()
            self.answered["bytes"] += len(body[start:start + chunk])


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, directory, log_lock, context, port=0):
        self.directory = directory
        self.log_lock = log_lock
        self.context = context
        super().__init__(("127.0.0.1", port), Handler)

    def write_log(self, test_id, kind, record):
        """One JSON line in DIR/log/<id>.jsonl, or DIR/log/<id>.<kind>.jsonl."""
        name = test_id + ("." + kind if kind else "") + ".jsonl"
        with self.log_lock:
            with open(os.path.join(self.directory, "log", name), "a") as log:
                log.write(json.dumps(record) + "\n")

    def finish_request(self, request, client_address):
        # The TLS handshake happens here, on the connection's own thread, so
        # a client that never finishes it cannot hold up the others.
        if self.context is None:
            return super().finish_request(request, client_address)
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        try:
            self.RequestHandlerClass(request, client_address, self)
        finally:
            request.close()


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="A local stand-in for the version service.")
    parser.add_argument("directory")
    parser.add_argument("--port", type=int, default=0,
                        help='a fixed port for the "tls" server (default: any free port)')
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error("--port must be between 0 and 65535")
    return args


def main():
    args = parse_arguments(sys.argv[1:])
    directory = os.path.abspath(args.directory)
    os.makedirs(os.path.join(directory, "scripts"), exist_ok=True)
    os.makedirs(os.path.join(directory, "log"), exist_ok=True)
    with open(os.path.join(directory, "openssl.cnf"), "w") as f:
        f.write(OPENSSL_CONFIG)
    trusted_ca, cert, key = make_authority(directory, "trusted", "Orvane Test CA", 1)
    # The trusted authority under the fixed name a client can be built with.
    ca = os.path.join(directory, "ca.pem")
    shutil.copyfile(trusted_ca, ca)
    _, bad_cert, bad_key = make_authority(directory, "untrusted", "Orvane Untrusted CA", 2)

    log_lock = threading.Lock()
    servers = {
        "tls": Server(directory, log_lock, tls_context(cert, key), args.port),
        "tls_other": Server(directory, log_lock, tls_context(cert, key)),
        "tls_untrusted": Server(directory, log_lock, tls_context(bad_cert, bad_key)),
        "plain": Server(directory, log_lock, None),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    ports = {name: server.server_address[1] for name, server in servers.items()}
    print(json.dumps({**ports, "ca": ca}), flush=True)

    sys.stdin.buffer.read()  # returns when the test closes our input or dies
    os._exit(0)


if __name__ == "__main__":
    main()
