"""A web hook's receiver inside the lab: every POST it takes is one JSON line in its log.

  python3 -m tlab.receiver LOG ADDRESS PORT
"""

import http.server
import json
import sys
import time


class Hook(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8", "replace")
        with open(self.server.log, "a") as f:
            f.write(json.dumps({"t": time.time(), "path": self.path, "from": self.client_address[0],
                                "content_type": self.headers.get("Content-Type", ""), "body": body}) + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *_):
        pass


def main():
    server = http.server.HTTPServer((sys.argv[2], int(sys.argv[3])), Hook)
    server.log = sys.argv[1]
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
