"""Write src/vexil_redact/_core.pyi from the declarations in src/python/*.cpp.

Every function, method, constructor, attribute and exception class of the
native module is declared once in C++ as a line of stub syntax, e.g.

    declare("mask_name(value: str) -> str", "Mask a person name ...")

The module parses those lines at compile time for argument parsing and text
signatures; this tool copies the same lines, with their docstrings, into the
type stub. Run it after adding or changing a declaration:

    python tools/gen_stub.py          # rewrite the stub
    python tools/gen_stub.py --check  # exit 1 if the stub is stale
"""

import argparse
import re
import sys
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = ROOT / "src" / "python"
STUB = ROOT / "src" / "vexil_redact" / "_core.pyi"

# Names the annotations may use, and where the stub imports them from.
IMPORTS = {
    "Sequence": "from collections.abc import Sequence",
    "Any": "from typing import Any",
    "Callable": "from collections.abc import Callable",
    "Hint": "from vexil_redact._types import Hint",
}

ESCAPES = {"n": "\n", "t": "\t", '"': '"', "'": "'", "\\": "\\"}


@dataclass
class Declaration:
    text: str
    doc: str


def _string_literals(source, pos):
    """Reads adjacent C string literals (with blanks and // comments between)
    from `pos`; returns the joined, unescaped text and the position after."""
    parts = []
    while True:
        blank = re.compile(r"(?:\s|//[^\n]*)*").match(source, pos)
        pos = blank.end()
        if pos >= len(source) or source[pos] != '"':
            return "".join(parts), pos
        pos += 1
        while source[pos] != '"':
            if source[pos] == "\\":
                escape = source[pos + 1]
                if escape not in ESCAPES:
                    raise SystemExit(f"unsupported escape \\{escape} in a declaration")
                parts.append(ESCAPES[escape])
                pos += 2
            else:
                parts.append(source[pos])
                pos += 1
        pos += 1


def declarations(path):
    """The declarations of one source file, in order."""
    source = path.read_text(encoding="utf-8")
    found = []
    for call in re.finditer(r"\bdeclare\(", source):
        text, pos = _string_literals(source, call.end())
        if not text:
            continue  # the definition of declare() itself
        doc = ""
        if source[pos] == ",":
            doc, pos = _string_literals(source, pos + 1)
        if source[pos] != ")":
            raise SystemExit(f"{path.name}: a declaration is not made of string literals: {text}")
        found.append(Declaration(text, doc))
    return found


def _docstring(doc, indent):
    if not doc:
        return " ..."
    if '"""' in doc or doc.endswith('"'):
        raise SystemExit("a docstring cannot hold triple quotes or end with a quote")
    body = doc.replace("\\", "\\\\").replace("\n", "\n" + indent)
    lines = f'\n{indent}"""{body}"""' if "\n" not in doc else f'\n{indent}"""{body}\n{indent}"""'
    return re.sub(r"[ ]+\n", "\n", lines)


def _def(name, params, returns, doc, indent="", self_param=False):
    inner = ", ".join(part for part in ("self" if self_param else "", params) if part)
    return f"{indent}def {name}({inner}) -> {returns}:{_docstring(doc, indent + '    ')}"


def _split_callable(text):
    """("owner.name" or "name", parameters, return type or None)."""
    head, rest = text.split("(", 1)
    depth = 1
    for i, ch in enumerate(rest):
        depth += ch in "([{"
        depth -= ch in ")]}"
        if depth == 0:
            params, tail = rest[:i], rest[i + 1 :].strip()
            break
    returns = tail[2:].strip() if tail.startswith("->") else None
    return head.strip(), params.strip(), returns


def render():
    module_attributes, exceptions, functions, annotations = [], [], [], []
    classes = {}  # name -> (attributes, constructor and methods), in declaration order
    for path in sorted(SOURCES.glob("*.cpp")):
        for decl in declarations(path):
            text = decl.text.strip()
            annotations.append(text)
            if text.startswith("class "):
                exceptions.append(f"{text}:{_docstring(decl.doc, '    ')}")
                continue
            if "(" not in text.split(":", 1)[0]:
                name, annotation = (part.strip() for part in text.split(":", 1))
                if "." in name:
                    owner, attribute = name.split(".", 1)
                    line = f"    {attribute}: {annotation}"
                    if decl.doc:
                        line += f'\n    """{decl.doc}"""'
                    classes.setdefault(owner, ([], []))[0].append(line)
                else:
                    module_attributes.append(f"{name}: {annotation}")
                continue
            name, params, returns = _split_callable(text)
            if "." in name:
                owner, method = name.split(".", 1)
                classes.setdefault(owner, ([], []))[1].append(
                    _def(method, params, returns, decl.doc, "    ", self_param=True))
            elif returns is None:
                classes.setdefault(name, ([], []))[1].insert(
                    0, _def("__init__", params, "None", decl.doc, "    ", self_param=True))
            else:
                functions.append((name, _def(name, params, returns, decl.doc)))

    blocks = [*module_attributes, *exceptions]
    blocks += [f"class {name}:\n" + "\n\n".join(attributes + callables)
               for name, (attributes, callables) in sorted(classes.items())]
    blocks += [body for _, body in sorted(functions)]
    body = "\n\n".join(blocks)
    words = set(re.findall(r"\w+", " ".join(annotations)))
    imports = sorted(IMPORTS[name] for name in IMPORTS if name in words)
    header = ('"""Type stub of vexil_redact._core, written by tools/gen_stub.py from the\n'
              'module\'s declarations: edit those, then run the tool."""\n')
    return header + "\n" + "\n".join(imports) + "\n\n" + body + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail if the stub is stale")
    stub = render()
    if parser.parse_args().check:
        if STUB.read_text(encoding="utf-8") != stub:
            sys.exit(f"{STUB.relative_to(ROOT)} is stale: run python tools/gen_stub.py")
        return
    STUB.write_text(stub, encoding="utf-8")


if __name__ == "__main__":
    main()
