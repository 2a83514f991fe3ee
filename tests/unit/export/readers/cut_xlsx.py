"""Copies an XLSX package with one part cut short by a number of bytes, as a package
assembled from a scratch file that could not be written to its end: the zip itself is
sound, the part is not. Arguments: source, target, part name, bytes to cut."""
import sys
import zipfile

source, target, part, cut = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as new:
    for item in old.infolist():
        data = old.read(item.filename)
        new.writestr(item.filename, data[: len(data) - cut] if item.filename == part else data)
