"""A small TIFF writer and reader for the checker: the pages it generates (every tag it is
given, in either byte order, an EXIF sub-directory, strips of a given height) and the raw
strips or tiles of a file's pages, so that kept pages can be compared byte for byte. Pillow and
libtiff's tools read the same files independently."""
import struct

TYPE_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8, 13: 4}
FORMATS = {1: "B", 3: "H", 4: "I", 6: "b", 8: "h", 9: "i", 11: "f", 12: "d", 13: "I"}


class Tag:
    def __init__(self, tag, type_, values):
        self.tag, self.type, self.values = tag, type_, values  # values: list, or bytes (1, 2, 7)


def _value_bytes(order, tag):
    if isinstance(tag.values, (bytes, bytearray)):
        return bytes(tag.values), len(tag.values)
    if tag.type in (5, 10):
        code = "I" if tag.type == 5 else "i"
        data = b"".join(struct.pack(order + code + code, *v) for v in tag.values)
        return data, len(tag.values)
    return struct.pack(order + FORMATS[tag.type] * len(tag.values), *tag.values), len(tag.values)


def write_tiff(path, pages, big_endian=False):
    """pages: list of (tags, strips, subs) where tags is a list of Tag (strip offsets and byte
    counts left out: they are made here), strips a list of bytes, subs an optional dict of
    sub-directories, pointer tag -> list of Tag (34665 EXIF, 34853 GPS)."""
    order = ">" if big_endian else "<"
    out = bytearray(b"MM\x00\x2a" if big_endian else b"II\x2a\x00")
    out += b"\x00\x00\x00\x00"
    link = 4

    def align():
        if len(out) & 1:
            out.append(0)

    def directory(tags):
        tags = sorted(tags, key=lambda t: t.tag)
        align()
        at = len(out)
        out.extend(b"\x00" * (2 + 12 * len(tags) + 4))
        struct.pack_into(order + "H", out, at, len(tags))
        for i, tag in enumerate(tags):
            data, count = _value_bytes(order, tag)
            entry = at + 2 + 12 * i
            struct.pack_into(order + "HHI", out, entry, tag.tag, tag.type, count)
            if len(data) <= 4:
                out[entry + 8:entry + 8 + len(data)] = data
            else:
                align()
                struct.pack_into(order + "I", out, entry + 8, len(out))
                out.extend(data)
        return at

    for tags, strips, sub in pages:
        offsets = []
        for strip in strips:
            align()
            offsets.append(len(out))
            out.extend(strip)
        tags = list(tags)
        for pointer, sub in (sub or {}).items():
            tags.append(Tag(pointer, 4, [directory(sub)]))
        tags.append(Tag(273, 4, offsets))
        tags.append(Tag(279, 4, [len(s) for s in strips]))
        at = directory(tags)
        struct.pack_into(order + "I", out, link, at)
        link = at + 2 + 12 * len(tags)
    with open(path, "wb") as f:
        f.write(out)


def read_pages(path):
    """Every page of the main chain: a dict tag -> (type, count, values or raw bytes), and the
    page's raw strips or tiles (bytes each)."""
    data = open(path, "rb").read()
    order = ">" if data[:2] == b"MM" else "<"
    (at,) = struct.unpack_from(order + "I", data, 4)
    pages = []
    while at:
        (n,) = struct.unpack_from(order + "H", data, at)
        tags = {}
        for i in range(n):
            tag, type_, count = struct.unpack_from(order + "HHI", data, at + 2 + 12 * i)
            size = TYPE_SIZES[type_] * count
            where = at + 2 + 12 * i + 8
            if size > 4:
                (where,) = struct.unpack_from(order + "I", data, where)
            raw = data[where:where + size]
            if type_ in FORMATS:
                tags[tag] = (type_, count, list(struct.unpack(order + FORMATS[type_] * count, raw)))
            else:
                tags[tag] = (type_, count, raw)
        offsets_tag, counts_tag = (324, 325) if 324 in tags else (273, 279)
        chunks = [data[o:o + c] for o, c in zip(tags[offsets_tag][2], tags[counts_tag][2])]
        pages.append((tags, chunks))
        (at,) = struct.unpack_from(order + "I", data, at + 2 + 12 * n)
    return pages
