#!/usr/bin/env python3
"""Makes the page's folder for a web server, from which browsers install it as an app that works
without a network: index.html (the page of make_page.py, which asks for its folder's manifest,
icons and worker), the web app manifest, PNG icons drawn from the program's SVG icon, and the
service worker that keeps the folder in the browser.

    make_web_app.py RSVG_CONVERT SOURCE_DIR PAGE.html ICON.svg METAINFO.xml OUTPUT_DIR

OUTPUT_DIR is made anew. The same inputs give the same bytes: nothing of the time or the place of
the build goes in.
"""
import base64
import hashlib
import html
import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

BACKGROUND = "#ffffff"

# Each icon: its file, its size, and the size of the program's icon centred on it. A maskable
# icon is cut to any shape within the circle of 80% of its size, and iOS rounds the corners of
# its home screen icon and fills what is transparent with black; both get the page's background.
ICONS = [
    ("icon-192.png", 192, 192),
    ("icon-512.png", 512, 512),
    ("icon-maskable-512.png", 512, 308),
    ("apple-touch-icon.png", 180, 144),
]

TYPES = {
    "html": "text/html; charset=utf-8",
    "webmanifest": "application/manifest+json",
    "png": "image/png",
}

# What the folder adds to the page's policy, all of it on the page's own origin, beside the hash
# of the script that registers the worker.
POLICY_ADDITIONS = {
    "img-src": ["'self'"],
    "manifest-src": ["'self'"],
    "worker-src": ["'self'"],
    # The page fetches the worker itself to find a new build (register.js).
    "connect-src": ["'self'"],
}


def draw_icon(rsvg_convert, svg, output, size, inner):
    margin = (size - inner) // 2
    arguments = [rsvg_convert, "--width", str(inner), "--height", str(inner), "--output", output]
    if inner != size:
        arguments += ["--page-width", str(size), "--page-height", str(size), "--left",
                      str(margin), "--top", str(margin), "--background-color", BACKGROUND]
    subprocess.run(arguments + [svg], check=True)


def script_hash(script):
    """The CSP source that lets in an inline script of the text `script`."""
    return f"'sha256-{base64.b64encode(hashlib.sha256(script.encode('utf-8')).digest()).decode()}'"


def widened_policy(page, additions):
    """The page with `additions`, sources by directive, in its Content-Security-Policy."""
    pattern = r'(<meta http-equiv="Content-Security-Policy" content=")([^"]*)(">)'
    match = re.search(pattern, page)
    if not match:
        sys.exit("make_web_app.py: the page has no Content-Security-Policy")
    directives = {}
    for directive in html.unescape(match.group(2)).split(";"):
        # A policy may end with a semicolon, or repeat one.
        if directive.strip():
            name, *sources = directive.split()
            directives[name] = sources
    for name, added in additions.items():
        sources = directives.setdefault(name, [])
        # Before the keywords, as the page's own hashes are.
        sources[0:0] = [source for source in added if source not in sources]
    policy = "; ".join(" ".join([name] + sources) for name, sources in directives.items())
    return page[:match.start(2)] + html.escape(policy, quote=False) + page[match.end(2):]


def chinese_summary(metainfo):
    match = re.search(r'<summary xml:lang="zh-TW">([^<]*)</summary>', metainfo)
    if not match:
        sys.exit("make_web_app.py: the metainfo has no summary in Traditional Chinese")
    return html.unescape(match.group(1))


def insert_before_last(text, tag, addition):
    """`text` with `addition` before the last `tag` in it."""
    at = text.rindex(tag)
    return text[:at] + addition + text[at:]


def main():
    rsvg_convert, source_dir, page_path, icon, metainfo, output = sys.argv[1:]
    source_dir, output = Path(source_dir), Path(output)
    page = Path(page_path).read_text(encoding="utf-8")
    name = html.unescape(re.search(r"<title>([^<]*)</title>", page).group(1))
    description = chinese_summary(Path(metainfo).read_text(encoding="utf-8"))

    shutil.rmtree(output, ignore_errors=True)
    output.mkdir(parents=True)
    for file, size, inner in ICONS:
        draw_icon(rsvg_convert, icon, str(output / file), size, inner)

    manifest = (source_dir / "manifest.webmanifest").read_text(encoding="utf-8")
    for placeholder, value in (("@NAME@", name), ("@DESCRIPTION@", description),
                               ("@BACKGROUND@", BACKGROUND)):
        manifest = manifest.replace(placeholder, json.dumps(value, ensure_ascii=False)[1:-1])
    (output / "manifest.webmanifest").write_text(manifest, encoding="utf-8")

    # With no white space around it, as the page's own scripts (make_page.py).
    register = (source_dir / "register.js").read_text(encoding="utf-8").strip()
    if any(mark in register.lower() for mark in ("</script", "<!--")):
        sys.exit("make_web_app.py: register.js would end its element early")
    head = "\n".join([
        f'<meta name="description" content="{html.escape(description)}">',
        f'<meta name="theme-color" content="{BACKGROUND}">',
        '<meta name="mobile-web-app-capable" content="yes">',
        # Safari on iOS before 16.4 opens the home screen's page without its bars only so.
        '<meta name="apple-mobile-web-app-capable" content="yes">',
        f'<meta name="apple-mobile-web-app-title" content="{html.escape(name)}">',
        '<link rel="manifest" href="manifest.webmanifest">',
        '<link rel="icon" href="icon-192.png" sizes="192x192" type="image/png">',
        '<link rel="apple-touch-icon" href="apple-touch-icon.png" sizes="180x180">',
    ])
    # The element as it is written is the one its hash allows; it goes before the page's own
    # closing tags, the last ones, after every inlined script and style.
    registration = f"<script>{register}</script>"
    additions = dict(POLICY_ADDITIONS, **{"script-src": [script_hash(register)]})
    index = re.sub(r'<link rel="icon"[^>]*>\n', "", widened_policy(page, additions))
    index = insert_before_last(index, "</head>", head + "\n")
    index = insert_before_last(index, "</body>", registration + "\n")
    (output / "index.html").write_text(index, encoding="utf-8")

    files = {path.name: hashlib.sha256(path.read_bytes()).hexdigest()
             for path in sorted(output.iterdir())}
    build = hashlib.sha256(json.dumps(files, sort_keys=True).encode("ascii")).hexdigest()[:16]
    worker = (source_dir / "sw.js").read_text(encoding="utf-8")
    for placeholder, value in (("@BUILD@", build),
                               ("@FILES@", json.dumps(files, indent=4, sort_keys=True)),
                               ("@TYPES@", json.dumps(TYPES, indent=4, sort_keys=True))):
        worker = worker.replace(placeholder, value)
    (output / "sw.js").write_text(worker, encoding="utf-8")


if __name__ == "__main__":
    main()
