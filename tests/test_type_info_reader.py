"""Reading a type_info settings dict: a dict of plain str keys and str, int,
bool or None values is read in one walk, any other dict field by field; both
must read the same settings."""

import pytest

from vexil_redact import _core

TEXT = "客户张伟的手机是13800138000，邮箱 zw@example.com"


class Key(str):
    """A str subclass: equal to the field name it spells, yet not a plain key."""


class Count:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def redact(phone_settings):
    type_info = {"person": {"strategy": "pseudonym"}, "email": {"strategy": "category"},
                 "phone": phone_settings}
    return _core.redact_l1(TEXT, ["zh"], type_info=type_info, salt=7, keep_whitelist=set())


def looked_up(settings):
    """The same settings in a dict the walk refuses (a value that is not plain)."""
    return {**settings, "note": ["not", "a", "field"]}


SETTINGS = [
    {"strategy": "mask", "visible_prefix": 3, "visible_suffix": 4},
    {"strategy": "mask", "visible_prefix": True, "visible_suffix": None},
    {"strategy": "pseudonym", "prefix": "TEL", "prefix_overridden": True},
    {"strategy": "pseudonym", "prefix": None},
    {"strategy": "remove", "replacement": "<电话>"},
    {"strategy": "category", "label": None, "default_category_label": "[手机]"},
    {"strategy": "keep", "default_strategy": "remove_bracketed", "prefix": "T"},
    {"strategy": "name_mask", "stratégie": "ignored", "": "ignored"},
    {},
]


@pytest.mark.parametrize("settings", SETTINGS)
def test_walk_and_look_ups_read_the_same(settings):
    assert redact(settings) == redact(looked_up(settings))


@pytest.mark.parametrize(
    "settings",
    [
        {"strategy": 5},
        {"strategy": "mask", "visible_prefix": "3"},
        {"strategy": "mask", "visible_suffix": -1},
        {"strategy": "pseudonym", "prefix_overridden": 1},
        {"strategy": "\ud800"},
    ],
)
def test_walk_and_look_ups_fail_the_same(settings):
    errors = []
    for variant in (settings, looked_up(settings)):
        with pytest.raises(Exception) as caught:
            redact(variant)
        errors.append((type(caught.value), str(caught.value)))
    assert errors[0] == errors[1]


@pytest.mark.parametrize(
    "settings, plain",
    [
        ({Key("strategy"): "mask", "visible_prefix": 3}, {"strategy": "mask", "visible_prefix": 3}),
        ({"strategy": "mask", "visible_prefix": Count(2)},
         {"strategy": "mask", "visible_prefix": 2}),
    ],
)
def test_dicts_the_walk_refuses_are_looked_up(settings, plain):
    assert redact(settings) == redact(plain)
