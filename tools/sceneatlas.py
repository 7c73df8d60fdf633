"""Layout of the device texture (quickview/images/model.bmp) shared by both generators.

Rectangles are in pixels of the 800x800 image, origin at its top-left corner, as
(left, top, width, height).
"""

SIZE = 800

BODY = (0, 0, 400, 400)  # lower housing: dark matte plastic with fine grip ribs
CAVITY = (12, 12, 28, 28)  # inside BODY: flat black for the connector opening
LID_TOP = (400, 0, 400, 320)  # lid top: light plastic with a recessed panel and vents
LID_SIDE = (400, 320, 400, 80)  # lid walls: plain light plastic
LABEL = (0, 400, 400, 400)  # front label: a blank-ish rating plate
EARS = (400, 400, 400, 400)  # mounting ears: dark plastic, cross-hatched

MARGIN = 4  # pixels kept clear of every rectangle's border against filtering bleed


def uv(rect, fu, fv):
    """Texture coordinate of the point (fu, fv) of rect, both fractions in 0..1, fv downwards.

    Texture coordinates have their origin at the image's bottom-left corner.
    """
    left, top, width, height = rect
    usable_w = width - 2 * MARGIN
    usable_h = height - 2 * MARGIN
    x = left + MARGIN + min(max(fu, 0.0), 1.0) * usable_w
    y = top + MARGIN + min(max(fv, 0.0), 1.0) * usable_h
    return (x / SIZE, 1.0 - y / SIZE)
