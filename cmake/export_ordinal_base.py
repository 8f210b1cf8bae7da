#!/usr/bin/env python3
"""python3 export_ordinal_base.py MODULE

Gives a module linked by lld 14 the export directory that gcc's binutils and Microsoft's
linker write: ordinal base 1. lld 14 writes base 0 and leaves the address table's first slot
empty, so that the ordinals (1, 2, 3 from the .def file) are already right; only the table
starts one slot further and the name table's indices shift with it. The module's code, its
ordinals and its names are unchanged. Does nothing to a module whose base is not 0.
Exit status: 0 done or nothing to do, 1 the module is not what this expects.
"""
import struct
import sys


def fail(message):
    sys.exit(f"export_ordinal_base: {sys.argv[1]}: {message}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    with open(path, "rb") as f:
        image = bytearray(f.read())

    def u16(at):
        return struct.unpack_from("<H", image, at)[0]

    def u32(at):
        return struct.unpack_from("<I", image, at)[0]

    if image[:2] != b"MZ":
        fail("not a PE image")
    nt = u32(0x3C)
    if image[nt:nt + 4] != b"PE\0\0" or u16(nt + 24) != 0x20B:
        fail("not a 64-bit PE image")
    sections_at = nt + 24 + u16(nt + 20)
    sections = [struct.unpack_from("<8xIIII", image, sections_at + 40 * i)
                for i in range(u16(nt + 6))]

    def offset(rva):  # the file offset of an address in the image
        for size, address, raw_size, raw in sections:
            if address <= rva < address + min(size, raw_size):
                return raw + rva - address
        fail(f"address 0x{rva:x} lies in no section")

    export_rva = u32(nt + 24 + 112)  # the first data directory (64-bit optional header)
    if export_rva == 0:
        fail("no export directory")
    directory = offset(export_rva)
    base, functions, names, address_table, _, ordinal_table = struct.unpack_from(
        "<6I", image, directory + 16)
    if base != 0:
        return
    if functions == 0 or u32(offset(address_table)) != 0:
        fail("ordinal base 0 with an export at ordinal 0")
    ordinals = offset(ordinal_table)
    for i in range(names):
        index = u16(ordinals + 2 * i)
        if index == 0:
            fail("a name exported at ordinal 0")
        struct.pack_into("<H", image, ordinals + 2 * i, index - 1)
    struct.pack_into("<II", image, directory + 16, 1, functions - 1)
    struct.pack_into("<I", image, directory + 28, address_table + 4)
    with open(path, "wb") as f:
        f.write(image)


main()
