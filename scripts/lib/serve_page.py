"""Serves a folder on 127.0.0.1:PORT, and prints the address only once the
port is bound, so that the address printed is this server's.

Usage: /usr/bin/python3 scripts/lib/serve_page.py FOLDER PORT
"""
import errno
import functools
import http.server
import sys


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print(f"serve-web: port {port} is in use; choose another: scripts/serve-web.sh PORT", file=sys.stderr)
        else:
            print(f"serve-web: cannot serve on port {port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"Cantorivelle: http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
