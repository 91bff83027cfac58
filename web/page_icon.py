"""Writes the window's icon as the page's script takes it: a data: address on
the module, so that the page's manifest names no file beside the page.

    python3 page_icon.py icon.png page_icon.js
"""
import base64
import sys

icon = base64.b64encode(open(sys.argv[1], "rb").read()).decode()
with open(sys.argv[2], "w") as out:
    out.write(f"Module['pageIcon'] = 'data:image/png;base64,{icon}';\n")
