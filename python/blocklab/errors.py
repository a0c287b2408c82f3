"""The failures blocklab raises: each carries the text the window shows the user and a
developer's detail (which rule or figure it came from; empty where the text says all)."""


class Error(Exception):
    """A failure of the blocklab core.

    Attributes
    ----------
    text : str
        What the window (and blocklab-cli) shows the user, e.g. "Bitmap image is not valid".
    detail : str
        For a developer: the rule the input broke or the figures that failed, e.g.
        "planes != 1"; empty where the text says all there is.
    """

    def __init__(self, text, detail=""):
        super().__init__(text, detail)
        self.text = text
        self.detail = detail

    def __str__(self):
        return f"{self.text} ({self.detail})" if self.detail else self.text


class PictureError(Error, OSError):
    """A picture file that cannot be opened, read or used (the picture layer's failures)."""


class FiguresError(Error, ArithmeticError):
    """Error figures the window cannot compute: a division by zero, an overflow."""


class SettingError(Error, ValueError):
    """A setting out of the range the core takes (N, K, a quantiser's step or quality)."""


class Notice(UserWarning):
    """A notice the window logs and goes on after ("log10: SING error"), or one the study
    commands print beside their figures (a rate over few blocks)."""
