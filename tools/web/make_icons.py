"""Makes the home-screen icons of the web app from the game's title picture."""
import sys
from pathlib import Path

from PIL import Image

assets, site = Path(sys.argv[1]), Path(sys.argv[2])
source = Image.open(assets / "Loading_Potrait_bachkground.png").convert("RGBA").convert("RGB")
side = min(source.size)
left, top = (source.width - side) // 2, (source.height - side) // 2
square = source.crop((left, top, left + side, top + side))
for size in (192, 512):
    square.resize((size, size), Image.LANCZOS).save(site / f"icon-{size}.png", optimize=True)
