"""The page as it shows at the window's 800 x 600: where its parts are and how they read in
pixels. The layout follows the style sheet: a 600 px panel centred in the window, the button
row above the status line, the status line last in the panel."""

from image import bounding_box, hex_colour

GRADIENT_LEFT = hex_colour("#141e30")
GRADIENT_RIGHT = hex_colour("#243b55")
SUCCESS = hex_colour("#00ffcc")
IN_PROGRESS = hex_colour("#ffcc00")
FAILURE = hex_colour("#ff007f")
STATUS_COLOURS = {"success": SUCCESS, "in progress": IN_PROGRESS, "failure": FAILURE}

# Inside the panel, which grows when the status line wraps: no disc shows a pure status
# colour through the frosted panel, so only the status line's text matches closely.
PANEL_INSIDE = (105, 140, 590, 320)
EXACT = 6

# The buttons' centres, measured from the top of the status line's text: the row sits
# above the status line and moves with it when a long answer wraps.
JUNK_BUTTON_X = 297
RAM_BUTTON_X = 502
BUTTONS_ABOVE_STATUS_TEXT = 58
READY_TEXT_WIDTH_MAX = 160


def shows_gradient(image):
    """The ground of the page: the gradient's two ends at the window's top corners, where no
    disc reaches."""

    def near(pixel, colour):
        return all(abs(a - b) <= 8 for a, b in zip(pixel, colour))

    return (near(image.pixel(3, 3), GRADIENT_LEFT)
            and near(image.pixel(image.width - 4, 3), GRADIENT_RIGHT))


class StatusLine:
    """The status line read from the window's pixels: its colour and the shape of its text."""

    def __init__(self, image):
        self.points = {name: image.matching(colour, EXACT, PANEL_INSIDE)
                       for name, colour in STATUS_COLOURS.items()}
        counts = {name: len(points) for name, points in self.points.items()}
        self.colour = max(counts, key=counts.get) if max(counts.values()) >= 40 else None
        self.mask = frozenset(self.points[self.colour]) if self.colour else frozenset()
        self.box = bounding_box(list(self.mask))

    def is_ready_text(self):
        return self.colour == "success" and self.box[2] <= READY_TEXT_WIDTH_MAX

    def is_answer(self, colour="success"):
        """A text of the given colour, wider than the ready text: a command's answer."""
        return self.colour == colour and self.box[2] > READY_TEXT_WIDTH_MAX + 100

    def same_text_as(self, other):
        if not self.mask or not other.mask:
            return False
        return len(self.mask & other.mask) / len(self.mask | other.mask) >= 0.8

    def button_centre(self, button_x):
        return button_x, self.box[1] - BUTTONS_ABOVE_STATUS_TEXT

    def describe(self):
        counts = {name: len(points) for name, points in self.points.items()}
        return f"colour {self.colour}, text box {self.box}, pixel counts {counts}"
