"""Screen pixels read back from a screenshot (binary PPM, which ImageMagick writes)."""


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def read_ppm(path):
        with open(path, "rb") as source:
            data = source.read()
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position) + 1
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        magic, width, height, maximum = fields
        if magic != b"P6" or maximum not in (b"255", b"65535"):
            raise ValueError(f"{path}: not a binary PPM of 8 or 16 bits a sample")
        width, height = int(width), int(height)
        samples = data[position + 1:]
        if maximum == b"65535":
            samples = samples[0::2]  # the high byte of each big-endian sample
        return Image(width, height, samples[:width * height * 3])

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def crop(self, x, y, width, height):
        rows = [self.rgb[((y + row) * self.width + x) * 3:((y + row) * self.width + x + width) * 3]
                for row in range(height)]
        return Image(width, height, b"".join(rows))

    def matching(self, colour, tolerance, box=None):
        """Positions (x, y) inside box (x, y, w, h) whose colour is within tolerance on
        every channel."""
        x0, y0, width, height = box or (0, 0, self.width, self.height)
        r, g, b = colour
        found = []
        for y in range(y0, y0 + height):
            row = (y * self.width) * 3
            for x in range(x0, x0 + width):
                at = row + x * 3
                if (abs(self.rgb[at] - r) <= tolerance and abs(self.rgb[at + 1] - g) <= tolerance
                        and abs(self.rgb[at + 2] - b) <= tolerance):
                    found.append((x, y))
        return found


def bounding_box(points):
    if not points:
        return None
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))
