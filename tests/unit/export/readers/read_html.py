"""Prints the text of every table cell of a UTF-8 HTML page as JSON, one list per row,
and the link targets found, as Python's html.parser reads them."""
import json
import sys
from html.parser import HTMLParser


class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.links, self.cell = [], [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = ""
        elif tag == "a":
            self.links.append(dict(attrs).get("href"))

    def handle_endtag(self, tag):
        if tag == "td":
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


parser = Cells()
with open(sys.argv[1], encoding="utf-8") as f:
    parser.feed(f.read())
json.dump({"rows": parser.rows, "links": parser.links}, sys.stdout, ensure_ascii=True)
