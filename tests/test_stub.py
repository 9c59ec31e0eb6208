"""The shipped type stub matches the module it describes."""

import ast
import builtins
import inspect
import subprocess
import sys
from pathlib import Path

import pytest

from vexil_redact import _core

ROOT = Path(__file__).resolve().parent.parent
STUB = ast.parse((ROOT / "src" / "vexil_redact" / "_core.pyi").read_text(encoding="utf-8"))

KINDS = {"posonlyargs": inspect.Parameter.POSITIONAL_ONLY,
         "args": inspect.Parameter.POSITIONAL_OR_KEYWORD,
         "kwonlyargs": inspect.Parameter.KEYWORD_ONLY}


def stub_parameters(function):
    """(name, kind, default) of each parameter of a stub def, self left out."""
    arguments = function.args
    params = [(a.arg, KINDS[kind]) for kind in KINDS for a in getattr(arguments, kind)]
    positional = len(arguments.posonlyargs) + len(arguments.args)
    defaults = [inspect.Parameter.empty] * (positional - len(arguments.defaults))
    defaults += [ast.literal_eval(d) for d in arguments.defaults]
    defaults += [inspect.Parameter.empty if d is None else ast.literal_eval(d)
                 for d in arguments.kw_defaults]
    rows = [(name, kind, default) for (name, kind), default in zip(params, defaults)]
    return rows[1:] if rows and rows[0][0] == "self" else rows


def module_parameters(obj):
    params = inspect.signature(obj).parameters.values()
    return [(p.name, p.kind, p.default) for p in params if p.name != "self"]


def stub_members():
    """(qualified name, stub node, owning class node or None) for everything
    the stub declares."""
    for node in STUB.body:
        if isinstance(node, ast.ClassDef):
            yield node.name, node, None
            for member in node.body:
                if isinstance(member, ast.FunctionDef):
                    yield f"{node.name}.{member.name}", member, node
                elif isinstance(member, ast.AnnAssign):
                    yield f"{node.name}.{member.target.id}", member, node
        elif isinstance(node, ast.FunctionDef):
            yield node.name, node, None
        elif isinstance(node, ast.AnnAssign):
            yield node.target.id, node, None


MEMBERS = list(stub_members())


def test_stub_declares_every_public_name_of_the_module():
    declared = {name for name, _, owner in MEMBERS if owner is None}
    public = {name for name in dir(_core) if not name.startswith("__")} | {"__build__"}
    assert declared == public


@pytest.mark.parametrize("name, node, owner", MEMBERS, ids=[m[0] for m in MEMBERS])
def test_stub_agrees_with_the_module(name, node, owner):
    if owner is None:
        obj = getattr(_core, name)
    else:
        cls = getattr(_core, owner.name)
        obj = cls if name.endswith(".__init__") else getattr(cls, name.split(".")[1])
    if isinstance(node, ast.FunctionDef):
        assert stub_parameters(node) == module_parameters(obj)
        assert node.returns is not None
    elif isinstance(node, ast.ClassDef) and node.bases:
        assert issubclass(obj, getattr(builtins, node.bases[0].id))
    elif isinstance(node, ast.ClassDef):
        assert isinstance(obj, type)


def test_stub_is_what_the_generator_writes():
    result = subprocess.run([sys.executable, str(ROOT / "tools" / "gen_stub.py"), "--check"],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr


def test_package_is_marked_typed():
    assert (ROOT / "src" / "vexil_redact" / "py.typed").exists()
