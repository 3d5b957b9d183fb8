#!/usr/bin/python3
"""What a page fetches for its web fonts, and when.

Serves ROOT on 127.0.0.1 (a port the system chooses), answering style sheets
(.css) only after DELAY seconds, so that a font file asked for before the
style sheet has arrived can only have been asked for by a preload line. One
headless Chromium (shift_probe.Browser, driven in real time over the
DevTools protocol) opens each page in a browser context of its own, so no
page finds another's files in a cache. Once document.fonts.ready has
settled, and on a page with <link rel="preload"> lines once LINGER seconds
have passed since the load event (Chromium warns of a preload left unused
three seconds after it), it reads:
  - "resources": performance.getEntriesByType('resource') as
    {name, initiator, start, end} (startTime and responseEnd, ms);
  - "console": the page's console and log messages, as text;
  - "requests": the paths the server was asked for while the page was open,
    in order, as sent (not normalised).
Prints one JSON object, {"pages": {PAGE: {...}}}, or {"error": "..."} with
exit code 1.

  preload_probe.py ROOT --page a.html [--page b.html] [--delay 1.0]
                   [--linger 4.0]
"""

import argparse
import http.server
import json
import os
import sys
import threading
import time
from functools import partial

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shift_probe import Browser, wait_for  # noqa: E402


class LateStyleSheets(http.server.SimpleHTTPRequestHandler):
    """Serves a folder; style sheets only after a delay. Every request's
    path is logged as sent, before it is answered."""

    delay = 1.0
    log = []
    lock = threading.Lock()

    def do_GET(self):
        with self.lock:
            self.log.append(self.path)
        if self.path.split("?")[0].endswith(".css"):
            time.sleep(self.delay)
        super().do_GET()

    def log_message(self, *args):
        pass

    @classmethod
    def take_log(cls):
        with cls.lock:
            taken = list(cls.log)
            cls.log.clear()
        return taken


def serve(root, delay):
    LateStyleSheets.delay = delay
    handler = partial(LateStyleSheets, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# The resources the page fetched, in the order it asked for them.
RESOURCES = """
performance.getEntriesByType('resource').map(e => ({
  name: e.name, initiator: e.initiatorType, start: e.startTime, end: e.responseEnd}))
"""

def open_page(browser, url, linger):
    context = browser.send("Target.createBrowserContext")["browserContextId"]
    target = browser.send("Target.createTarget",
                          {"url": "about:blank", "browserContextId": context})["targetId"]
    try:
        session = browser.send("Target.attachToTarget",
                               {"targetId": target, "flatten": True})["sessionId"]
        for method in ("Page.enable", "Runtime.enable", "Log.enable"):
            browser.send(method, None, session)
        browser.events = []
        browser.send("Page.navigate", {"url": url}, session)
        if not wait_for(browser, session, "document.readyState === 'complete'", 15):
            raise RuntimeError(f"{url}: not loaded within 15 s")
        loaded_at = time.monotonic()
        browser.evaluate(session, "document.fonts.ready.then(() => true)", 15)
        if browser.evaluate(session, "!!document.querySelector('link[rel=preload]')"):
            time.sleep(max(0.0, linger - (time.monotonic() - loaded_at)))
        result = {"resources": browser.evaluate(session, RESOURCES)}
        console = []
        for event_session, method, params in browser.events:
            if event_session != session:
                continue
            if method == "Log.entryAdded":
                console.append(params["entry"].get("text", ""))
            elif method == "Runtime.consoleAPICalled":
                console.append(" ".join(str(a.get("value", "")) for a in params.get("args", [])))
        result["console"] = console
        return result
    finally:
        browser.send("Target.closeTarget", {"targetId": target})
        browser.send("Target.disposeBrowserContext", {"browserContextId": context})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--page", action="append", required=True)
    parser.add_argument("--delay", type=float, default=1.0)
    parser.add_argument("--linger", type=float, default=4.0)
    args = parser.parse_args()

    server = serve(args.root, args.delay)
    browser = None
    try:
        browser = Browser()
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        pages = {}
        for page in args.page:
            LateStyleSheets.take_log()
            pages[page] = open_page(browser, base + page, args.linger)
            pages[page]["requests"] = LateStyleSheets.take_log()
        print(json.dumps({"pages": pages}))
        return 0
    except Exception as error:  # one sentence for the test, never a hang
        print(json.dumps({"error": str(error)}))
        return 1
    finally:
        if browser:
            browser.close()
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    sys.exit(main())
