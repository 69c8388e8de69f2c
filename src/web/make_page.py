#!/usr/bin/env python3
"""Makes the page for browsers as one file: the HTML with its CSS, its JavaScript and the core's
WebAssembly (as base64) inlined, and the texts taken from the core's headers, so that it works
offline from anywhere it is saved.

    make_page.py VERSION SOURCE_DIR CORE_DIR CORE.wasm OUTPUT.html

The same inputs give the same bytes: nothing of the time or the place of the build goes in.
"""
import base64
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


def main():
    version, source_dir, core_dir, wasm_path, output = sys.argv[1:]
    source_dir, core_dir = Path(source_dir), Path(core_dir)
    texts = (core_dir / "texts.h").read_text(encoding="utf-8")
    range_check = (core_dir / "range_check.h").read_text(encoding="utf-8")
    draw_sequence = (core_dir / "draw_sequence.h").read_text(encoding="utf-8")

    script = (source_dir / "page.js").read_text(encoding="utf-8")
    too_old = (source_dir / "too_old.js").read_text(encoding="utf-8")
    too_old = too_old.replace("@MESSAGE@", json.dumps(constant(texts, "browser_too_old_message")))
    if "</script" in (script + too_old).lower():
        sys.exit("make_page.py: a script would end its element early")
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
        "@INITIAL_COLOR@": constant(draw_sequence, "initial_color"),
        "@STYLE@": (source_dir / "page.css").read_text(encoding="utf-8").strip(),
        "@TOO_OLD_SCRIPT@": too_old.strip(),
        "@SCRIPT@": script.strip(),
        "@WASM@": base64.b64encode(wasm).decode("ascii"),
    }
    page = (source_dir / "page.html").read_text(encoding="utf-8")
    # One pass, so that no inserted text is searched for placeholders again.
    page = re.sub("|".join(map(re.escape, replacements)), lambda m: replacements[m.group(0)], page)
    Path(output).write_bytes(page.encode("utf-8"))


if __name__ == "__main__":
    main()
