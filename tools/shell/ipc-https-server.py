#!/usr/bin/env python3
"""A small HTTPS file server for the updater's tests.

Usage: ipc-https-server.py <folder> <certificate.pem> <key.pem>
Serves the folder's files on a free loopback port and prints the port on the first line.
"/status/<code>" answers that status with an empty body. Hostile answers for the updater's bounds:
"/stall" answers nothing (for ten minutes), "/endless" sends bytes without
a length until the client goes, "/announces-6-GB" announces a body of 6 GB and sends a little of it,
"/nested/<depth>" is a JSON text nested that deep.
"""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/stall":
            time.sleep(600)  # the test ends the server long before
            return
        if self.path == "/endless":
            self.send_response(200)
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x" * 65536)
            except OSError:
                return
        if self.path == "/announces-6-GB":
            self.send_response(200)
            self.send_header("Content-Length", str(6 * 1024 ** 3))
            self.end_headers()
            try:
                self.wfile.write(b"x" * 65536)
            except OSError:
                pass
            return
        if self.path.startswith("/nested/"):
            depth = int(self.path.split("/")[2])
            body = b"[" * depth
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if self.path.startswith("/status/"):
            self.send_response(int(self.path.split("/")[2]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    folder, certificate, key = sys.argv[1:4]
    os.chdir(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
