#!/usr/bin/python3
"""How far a page's text moves when its web fonts arrive.

Serves ROOT on 127.0.0.1 (a port the system chooses), answering font files
(.woff2) only after DELAY seconds, and drives one headless Chromium over the
DevTools protocol in real time. The virtual time of --virtual-time-budget
cannot be used here: it stands still while a resource loads, so the first
paint in the fallback font would never be seen before the swap.

For every page and viewport width, in a browser context of its own (no cache
shared with the page before), it measures while the fonts are still on their
way and again once document.fonts.ready has settled:
  - each paragraph's height and number of lines (the distinct tops of its
    text's line boxes), and the height of all the text;
  - the fonts Chromium drew each paragraph's text with;
and the page's cumulative layout shift, the sum of its `layout-shift`
entries without recent input. Prints one JSON object:
  {"pages": {PAGE: {WIDTH: {"before": {...}, "after": {...}, "cls": x,
                            "pending_before": true, ...}}}}
or {"error": "..."} with exit code 1.

  shift_probe.py ROOT --page a.html [--page b.html] [--widths 360,768,1280]
                 [--delay 1.5] [--height 800]

FONTCONFIG_FILE in the environment reaches Chromium, so that a caller can
hide fonts from it.
"""

import argparse
import http.server
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from functools import partial

import websocket  # Debian's python3-websocket


class DelayedFonts(http.server.SimpleHTTPRequestHandler):
    """Serves a folder; font files only after a delay, nothing cached."""

    delay = 1.5

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        if self.path.split("?")[0].endswith(".woff2"):
            time.sleep(self.delay)
        super().do_GET()

    def log_message(self, *args):
        pass


def serve(root, delay):
    DelayedFonts.delay = delay
    handler = partial(DelayedFonts, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    """Debian's Chromium, headless, in a process group of its own so that
    every process it starts ends with it."""

    def __init__(self, timeout=30):
        self.profile = tempfile.mkdtemp(prefix="shift-probe-")
        self.process = subprocess.Popen(
            ["/usr/bin/chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
             "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync",
             # A page in a context of its own is not a background tab to
             # throttle: its frames and timers run as a visible page's.
             "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
             "--disable-backgrounding-occluded-windows",
             "--remote-debugging-port=0", "--user-data-dir=" + self.profile, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            start_new_session=True)
        self.address = self._read_address(timeout)
        self.socket = websocket.create_connection(self.address, timeout=timeout,
                                                  suppress_origin=True)
        self.next_id = 0
        self.events = []  # (session, method, params) not yet taken

    def _read_address(self, timeout):
        found = queue.Queue()

        def read():
            for line in self.process.stderr:
                m = re.search(rb"DevTools listening on (ws://\S+)", line)
                if m:
                    found.put(m.group(1).decode())
            found.put(None)  # the browser ended without an address

        threading.Thread(target=read, daemon=True).start()
        try:
            address = found.get(timeout=timeout)
        except queue.Empty:
            address = None
        if address is None:
            self.close()
            raise RuntimeError("Chromium gave no DevTools address")
        return address

    def send(self, method, params=None, session=None, timeout=20):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline, method)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append((reply.get("sessionId"), reply["method"], reply.get("params")))

    def _receive(self, deadline, what):
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError(f"no answer to {what} in time")
        self.socket.settimeout(left)
        try:
            return json.loads(self.socket.recv())
        except websocket.WebSocketTimeoutException:
            raise RuntimeError(f"no answer to {what} in time") from None

    def evaluate(self, session, expression, timeout=20):
        result = self.send("Runtime.evaluate",
                           {"expression": expression, "awaitPromise": True,
                            "returnByValue": True, "timeout": timeout * 1000},
                           session, timeout + 5)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: " +
                               json.dumps(result["exceptionDetails"])[:400])
        return result["result"].get("value")

    def close(self):
        try:
            if getattr(self, "socket", None):
                self.socket.close()
        except Exception:
            pass
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait(timeout=10)
        shutil.rmtree(self.profile, ignore_errors=True)


# Collects layout shifts from the page's first moment; `buffered` also
# brings those before the observer was made.
OBSERVE_SHIFTS = """
window.__shift = {cls: 0, entries: 0};
new PerformanceObserver(list => {
  for (const e of list.getEntries()) {
    if (e.hadRecentInput) continue;
    window.__shift.cls += e.value;
    window.__shift.entries += 1;
  }
}).observe({type: 'layout-shift', buffered: true});
"""

# The paragraphs (every <p>) as they are laid out now, after two frames so
# that what is measured has been painted.
MEASURE = """
new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => {
  const paragraphs = [...document.querySelectorAll('p')].map(p => {
    const range = document.createRange();
    range.selectNodeContents(p);
    const tops = new Set();
    for (const r of range.getClientRects())
      if (r.width > 0 && r.height > 0) tops.add(Math.round(r.top + scrollY));
    return {height: p.getBoundingClientRect().height, lines: tops.size};
  });
  const text = document.getElementById('text') || document.body;
  done({paragraphs, text_height: text.getBoundingClientRect().height,
        fonts_status: document.fonts.status,
        fonts_fetched: performance.getEntriesByType('resource')
                         .filter(e => /\\.woff2($|\\?)/.test(e.name)).length,
        widths: [...document.querySelectorAll('[data-measure]')].map(
                  e => e.getBoundingClientRect().width)});
})))
"""


def platform_fonts(browser, session):
    """The fonts each paragraph's text is drawn with: family names, glyphs."""
    document = browser.send("DOM.getDocument", {"depth": 0}, session)
    nodes = browser.send("DOM.querySelectorAll",
                         {"nodeId": document["root"]["nodeId"], "selector": "p, [data-measure]"},
                         session)["nodeIds"]
    used = {}
    for node in nodes:
        for font in browser.send("CSS.getPlatformFontsForNode", {"nodeId": node},
                                 session)["fonts"]:
            name = font["familyName"]
            used[name] = used.get(name, 0) + font["glyphCount"]
    return used


def wait_for(browser, session, expression, timeout, step=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if browser.evaluate(session, expression):
            return True
        time.sleep(step)
    return False


def measure_page(browser, url, width, height, settle):
    context = browser.send("Target.createBrowserContext")["browserContextId"]
    target = browser.send("Target.createTarget",
                          {"url": "about:blank", "browserContextId": context})["targetId"]
    try:
        session = browser.send("Target.attachToTarget",
                               {"targetId": target, "flatten": True})["sessionId"]
        for method in ("Page.enable", "DOM.enable", "CSS.enable", "Network.enable"):
            browser.send(method, None, session)
        browser.send("Network.setCacheDisabled", {"cacheDisabled": True}, session)
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                     session)
        browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": OBSERVE_SHIFTS}, session)
        browser.send("Page.navigate", {"url": url}, session)
        # Laid out and painted at least once in the fonts a page has before
        # its web fonts: the paragraphs exist and the fonts are on their way.
        first_paint = ("document.readyState !== 'loading' && "
                       "performance.getEntriesByType('paint').length > 0")
        if not wait_for(browser, session, first_paint, 10):
            raise RuntimeError(f"{url} at {width} px: no first paint within 10 s")
        result = {"before": browser.evaluate(session, MEASURE),
                  "fonts_before": platform_fonts(browser, session)}
        # Both measures fell before a font arrived, or the figures are not
        # those of the fallback.
        still = browser.evaluate(session, MEASURE)
        result["pending_before"] = (result["before"]["fonts_fetched"] == 0 and
                                    still["fonts_fetched"] == 0 and
                                    still["fonts_status"] == "loading")
        browser.evaluate(session, "document.fonts.ready.then(() => true)", 15)
        time.sleep(settle)
        result["after"] = browser.evaluate(session, MEASURE)
        result["fonts_after"] = platform_fonts(browser, session)
        shift = browser.evaluate(session, "window.__shift")
        result["cls"] = shift["cls"]
        result["shift_entries"] = shift["entries"]
        return result
    finally:
        browser.send("Target.closeTarget", {"targetId": target})
        browser.send("Target.disposeBrowserContext", {"browserContextId": context})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--page", action="append", required=True)
    parser.add_argument("--widths", default="360,768,1280")
    parser.add_argument("--height", type=int, default=800)
    parser.add_argument("--delay", type=float, default=1.5)
    parser.add_argument("--settle", type=float, default=0.3)
    args = parser.parse_args()

    server = serve(args.root, args.delay)
    browser = None
    try:
        browser = Browser()
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        pages = {}
        for page in args.page:
            pages[page] = {}
            for width in (int(w) for w in args.widths.split(",")):
                pages[page][str(width)] = measure_page(browser, base + page, width,
                                                       args.height, args.settle)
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
