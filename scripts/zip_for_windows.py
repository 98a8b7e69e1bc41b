#!/usr/bin/env python3
"""Writes a ZIP archive of one directory that Chinese Windows unpacks with the
right file names.

Windows' own ZIP folder reads a name without the UTF-8 flag in the system's
OEM code page, which on a Chinese (PRC) system is 936, and older versions
ignore the flag. So each name is stored in GBK without the flag, and every
name that is not plain ASCII also carries the Info-ZIP Unicode Path field
(0x7075) with its UTF-8 form, which 7-Zip, Info-ZIP's unzip and most other
tools prefer. Entries are sorted and dated by one given time, so the same
files give the same archive.

    zip_for_windows.py <archive.zip> <directory> <unix-time>

The directory itself becomes the archive's top folder.
"""
import os
import struct
import sys
import time
import zipfile
import zlib


class WindowsZipInfo(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):  # noqa: N802 (zipfile's own name)
        return self.filename.encode("gbk"), self.flag_bits & ~0x800


def entry(name, date_time, is_dir):
    info = WindowsZipInfo(name, date_time)
    info.create_system = 0  # MS-DOS: names in the OEM code page
    info.external_attr = 0x10 if is_dir else 0x20  # directory / archive attribute
    info.compress_type = zipfile.ZIP_DEFLATED
    if not name.isascii():
        utf8 = name.encode("utf-8")
        unicode_path = struct.pack("<BI", 1, zlib.crc32(name.encode("gbk"))) + utf8
        info.extra = struct.pack("<HH", 0x7075, len(unicode_path)) + unicode_path
    return info


def main(archive, directory, stamp):
    date_time = time.gmtime(int(stamp))[:6]
    directory = os.path.normpath(directory)
    top = os.path.basename(directory)
    names = []
    for parent, dirs, files in os.walk(directory):
        dirs.sort()
        relative = os.path.relpath(parent, directory)
        prefix = top if relative == "." else top + "/" + relative.replace(os.sep, "/")
        names.append((prefix + "/", None))
        names.extend((prefix + "/" + f, os.path.join(parent, f)) for f in sorted(files))
    with zipfile.ZipFile(archive, "w") as zf:
        for name, path in names:
            if path is None:
                zf.writestr(entry(name, date_time, True), b"")
            else:
                with open(path, "rb") as f:
                    zf.writestr(entry(name, date_time, False), f.read())


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
