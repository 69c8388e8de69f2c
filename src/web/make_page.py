#!/usr/bin/env python3
"""Makes the page for browsers as one file: the HTML with its CSS, its JavaScript and the core's
WebAssembly (as base64) inlined, and the texts taken from the core's headers, so that it works
offline from anywhere it is saved.

    make_page.py VERSION SOURCE_DIR CORE_DIR CORE.wasm OUTPUT.html

The page's Content-Security-Policy lets in its own inline scripts and style sheet by their
SHA-256 hashes and nothing else, so that no script put into the page runs.

The same inputs give the same bytes: nothing of the time or the place of the build goes in.
"""
import base64
import hashlib
import html
import json
import re
import sys
from pathlib import Path


def constant(header, name, kind=r'"([^"]*)"'):
    """The value of `inline constexpr ... name = VALUE;` (or `static constexpr`) in header."""
    match = re.search(r"constexpr [\w:<>]+ " + name + r"\s*=\s*" + kind + ";", header)
    if not match:
        sys.exit(f"make_page.py: no constant {name}")
    return match.group(1)


# What the page gives the core's module to import; anything else would leave the page without
# its core, so the build stops instead.
PAGE_IMPORTS = [("env", "random_words")]


def leb128(data, at):
    """The unsigned LEB128 number at `at`, and where the next field starts."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def module_imports(wasm):
    """The (module, name) pairs that a WebAssembly module imports."""
    if wasm[:8] != b"\0asm\1\0\0\0":
        sys.exit("make_page.py: the core is no WebAssembly module")
    at = 8
    while at < len(wasm):
        section, at = wasm[at], at + 1
        size, at = leb128(wasm, at)
        if section == 2:
            break
        at += size
    else:
        return []
    imports = []
    count, at = leb128(wasm, at)
    for _ in range(count):
        names = []
        for _ in range(2):
            length, at = leb128(wasm, at)
            names.append(wasm[at:at + length].decode("utf-8"))
            at += length
        kind, at = wasm[at], at + 1
        if kind == 0:  # a function: its type's index
            _, at = leb128(wasm, at)
        elif kind in (1, 2):  # a table (its element type first) or a memory: its limits
            at += kind == 1
            flags, at = wasm[at], at + 1
            for _ in range(2 if flags & 1 else 1):
                _, at = leb128(wasm, at)
        else:  # a global: its value type and mutability
            at += 2
        imports.append(tuple(names))
    return imports


def csp_hash(text):
    """The CSP source that lets in an inline script or style sheet of the text `text`."""
    return f"'sha256-{base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode()}'"


def inline_hashes(page, element):
    """The CSP sources of the texts of every `element` of the page with no src."""
    texts = re.findall(f"<{element}(?![^>]* src=)[^>]*>(.*?)</{element}>", page, re.DOTALL)
    # The Nu Html Checker hashes the text trimmed, browsers as it is: the page's elements hold
    # theirs with no white space around it, so that both hash the same.
    if any(text != text.strip() for text in texts):
        sys.exit(f"make_page.py: a {element} element's text has white space around it")
    return [csp_hash(text) for text in texts]


def policy(page):
    """The page's Content-Security-Policy, for a page whose every other placeholder is filled."""
    directives = {
        "default-src": ["'none'"],
        # The page's own scripts by their hashes. Browsers that know hashes (every one since
        # Chrome 40, Firefox 31 and Safari 10) ignore 'unsafe-inline' beside them; older ones
        # would otherwise run none, not even the one that tells them they are too old.
        # The core's data block is one of them: browsers never run a data block, but the Nu Html
        # Checker takes every script element for a script, and run, its base64 would do nothing.
        # 'wasm-unsafe-eval' lets in the core's compilation from Chrome and Edge 97, Firefox 102
        # and Safari 16 on. Before them, Chrome and Edge 85 to 96 and Safari 14.1 to 15 compile
        # WebAssembly only under 'unsafe-eval', and Firefox 78 to 101 let it be whatever the
        # policy says.
        "script-src": inline_hashes(page, "script")
        + ["'unsafe-inline'", "'unsafe-eval'", "'wasm-unsafe-eval'"],
        # The style sheet likewise. The script sets the result's colour through its style object,
        # which the policy leaves alone, unlike a style attribute.
        "style-src": inline_hashes(page, "style") + ["'unsafe-inline'"],
        "img-src": ["data:"],
        # Neither falls back to default-src: a base element would move where a relative address
        # leads, and a form would send the entry's text away.
        "base-uri": ["'none'"],
        "form-action": ["'none'"],
    }
    return "; ".join(" ".join([name] + sources) for name, sources in directives.items())


def main():
    version, source_dir, core_dir, wasm_path, output = sys.argv[1:]
    source_dir, core_dir = Path(source_dir), Path(core_dir)
    texts = (core_dir / "texts.h").read_text(encoding="utf-8")
    range_check = (core_dir / "range_check.h").read_text(encoding="utf-8")
    draw_sequence = (core_dir / "draw_sequence.h").read_text(encoding="utf-8")

    script = (source_dir / "page.js").read_text(encoding="utf-8")
    too_old = (source_dir / "too_old.js").read_text(encoding="utf-8")
    too_old = too_old.replace("@MESSAGE@", json.dumps(constant(texts, "browser_too_old_message")))
    too_old = too_old.replace("@INITIAL_COLOR@",
                              json.dumps(constant(draw_sequence, "initial_color")))
    style = (source_dir / "page.css").read_text(encoding="utf-8")
    # Inside a script element, "<!--" makes the parser look for "-->" and for a "<script" to
    # nest, which can carry the element past its end tag.
    if any(mark in (script + too_old).lower() for mark in ("</script", "<!--")) \
            or "</style" in style.lower():
        sys.exit("make_page.py: a script or the style sheet would end its element early")
    wasm = Path(wasm_path).read_bytes()
    unknown = [".".join(name) for name in module_imports(wasm) if name not in PAGE_IMPORTS]
    if unknown:
        sys.exit("make_page.py: the core's module imports what the page does not give: "
                 + ", ".join(unknown))
    replacements = {
        "@VERSION@": html.escape(version),
        "@TITLE@": html.escape(constant(texts, "window_title")),
        "@PROMPT@": html.escape(constant(texts, "range_prompt")),
        "@BUTTON@": html.escape(constant(texts, "draw_button_text")),
        "@MAX_LENGTH@": constant(range_check, "max_range_text_length", r"(\d+)"),
        "@STYLE@": style.strip(),
        "@TOO_OLD_SCRIPT@": too_old.strip(),
        "@SCRIPT@": script.strip(),
        "@WASM@": base64.b64encode(wasm).decode("ascii"),
    }
    page = (source_dir / "page.html").read_text(encoding="utf-8")
    # One pass, so that no inserted text is searched for placeholders again.
    page = re.sub("|".join(map(re.escape, replacements)), lambda m: replacements[m.group(0)], page)
    # The policy comes before any inserted text.
    page = page.replace("@POLICY@", html.escape(policy(page), quote=False), 1)
    Path(output).write_bytes(page.encode("utf-8"))


if __name__ == "__main__":
    main()
