"""The window tree as `xwininfo -root -tree` prints it."""

import re

_LINE = re.compile(
    r'^(?P<indent>\s*)(?P<id>0x[0-9a-f]+) (?:"(?P<name>.*)"|\(has no name\)): '
    r'\((?P<classes>.*)\)\s+(?P<w>\d+)x(?P<h>\d+)[+-]-?\d+[+-]-?\d+\s+'
    r'(?P<xs>[+-])(?P<x>-?\d+)(?P<ys>[+-])(?P<y>-?\d+)\s*$')


class Node:
    def __init__(self, window_id, name, classes, x, y, width, height):
        self.id = window_id
        self.name = name
        self.classes = classes
        self.x, self.y, self.width, self.height = x, y, width, height
        self.children = []
        self.parent = None

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def is_inside(self, other):
        node = self.parent
        while node is not None:
            if node is other:
                return True
            node = node.parent
        return False


def _signed(sign, digits):
    return -int(digits) if sign == "-" else int(digits)


def parse_tree(text):
    root = Node(0, "(root)", "", 0, 0, 0, 0)
    stack = [(-1, root)]
    for line in text.splitlines():
        match = _LINE.match(line)
        if not match:
            continue
        depth = len(match["indent"])
        node = Node(int(match["id"], 16), match["name"], match["classes"],
                    _signed(match["xs"], match["x"]), _signed(match["ys"], match["y"]), int(match["w"]), int(match["h"]))
        while stack[-1][0] >= depth:
            stack.pop()
        node.parent = stack[-1][1]
        node.parent.children.append(node)
        stack.append((depth, node))
    return root
