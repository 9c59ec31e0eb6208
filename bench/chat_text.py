"""Realistic mixed Chinese/English chat text for the detection benchmarks:
short messages, about one in five naming a person, one in four carrying an
identifier, some giving away a place, a job, a condition or a pastime."""

import random

from vexil_redact import _core

ZH_NAMES = ["张伟", "王芳", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "黄丽", "周杰", "吴敏", "欧阳娜娜", "司马光明"]
ZH_ROLES = ["客户", "联系人", "患者", "同事", "收件人", "经办人", "我叫", "朋友"]
ZH_TAILS = ["先生", "女士", "老师", "的手机", "的地址", "经理", ""]
EN_NAMES = ["John Smith", "Mary Johnson", "Dr. Brown", "Ms. Garcia", "Sarah Lee", "James Miller",
            "Marco Rossi", "Linda Davis", "Mr. Wilson", "Emily Clark"]
ZH_CHAT = ["好的，我明天上午过去", "这个问题已经反馈给技术部门了", "会议改到下午三点", "麻烦把合同发我一下",
           "收到，谢谢", "周末一起吃饭吧", "快递已经签收了", "报表我晚点再看", "今天路上有点堵",
           "系统升级后速度快多了", "这周的进度有点慢", "明天记得带电脑"]
EN_CHAT = ["sounds good, see you tomorrow", "I pushed the fix to the release branch",
           "can we move the call to friday", "the invoice is attached", "thanks for the quick reply",
           "the build is green again", "let me check with the team", "traffic was terrible today",
           "please review the draft when you can", "lunch at noon?"]
ZH_ATTRIBUTES = ["我住在北京市朝阳区", "他是一名软件工程师", "我对青霉素过敏", "我喜欢篮球", "老家在广东省深圳市",
                 "她从事护士工作", "平时爱好摄影", "患有高血压多年"]


def identifier(rng):
    d = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    return rng.choice([
        f"1{rng.choice('3589')}{d(9)}", f"{d(3)}-{d(3)}-{d(4)}", f"user{d(3)}@example.com",
        f"192.0.2.{rng.randint(1, 254)}", f"4111 1111 1111 {d(4)}", f"QQ {rng.randint(10000, 99999999)}",
        f"身份证 11010519491231002X", f"6222 0212 {d(4)} {d(4)} 123"])


def message(rng):
    zh = rng.random() < 0.5
    parts = [rng.choice(ZH_CHAT if zh else EN_CHAT)]
    if rng.random() < 0.2:
        if zh:
            parts.insert(0, rng.choice(ZH_ROLES) + rng.choice(ZH_NAMES) + rng.choice(ZH_TAILS))
        else:
            parts.insert(0, rng.choice(EN_NAMES) + " said")
    if rng.random() < 0.25:
        parts.append(("电话" if zh else "reach me at ") + identifier(rng))
    if zh and rng.random() < 0.1:
        parts.append(rng.choice(ZH_ATTRIBUTES))
    return ("，" if zh else ", ").join(parts) + ("。\n" if zh else ".\n")


def chat_text(size=1_000_000, seed=20261213):
    """At most `size` bytes of UTF-8 chat, the same text on every run."""
    rng, pieces, total = random.Random(seed), [], 0
    while True:
        piece = message(rng)
        n = len(piece.encode())
        if total + n > size:
            return "".join(pieces)
        pieces.append(piece)
        total += n


def evidence(text):
    """The accepted pattern matches of a text, as detectors get them."""
    return _core.detect_l1(text, ["zh", "en"])[0]
